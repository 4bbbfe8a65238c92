#pragma once

// Reads a dynamic information page from a device description:
//   {"title": "...", "tabs": [{"name": "...", "groups": [{"kind": 0, "name": "...",
//     "items": [{"kind": 2, "label": "...", "value": "..."}]}]}]}
// title, tabs, groups, items, kind and value are optional (empty, 0 for a
// group, 2 for an item); names and labels are required. Kinds are 0..65535,
// so a description may carry kinds the utility does not know.

#include <nlohmann/json.hpp>
#include <string>

#include "SimPage.h"

// False with `problem` naming the element (such as "page.tabs[1].groups[0].name")
// when the page is malformed, a text exceeds 65535 bytes, a group has more
// than 65535 items, or the encoded page does not fit one reply.
bool readPageJson(const nlohmann::json& object, SimPage& page, std::string& problem);
