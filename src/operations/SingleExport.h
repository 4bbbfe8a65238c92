#pragma once

// "Export" of one device into a file: web login, download, logout. The
// requests can take their full time-outs, so they run on a worker while the
// window shows a wait window; the outcome picks the message.

#include <filesystem>

#include "config_transfer/HttpClient.h"
#include "operations/QueryWaitWindow.h"

class WindowThreadDispatcher;
class ZIVDevice;

enum class SingleExportOutcome { loginFailed, exportFailed, exported };

// Shows `window` modally until the export into `file` has ended, then
// returns its outcome. A worker that cannot start counts as a failed export.
SingleExportOutcome runSingleExport(ZIVDevice& device, const std::filesystem::path& file,
                                    const WebClientContext& context, QueryWaitWindow& window,
                                    WindowThreadDispatcher& dispatcher);
