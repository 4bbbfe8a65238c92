#pragma once

// What the export/import choice dialog shows and what the user chose: the
// file side (a folder for an export, a file for an import) or the XRD-07
// accessory on a serial port.

#include <string>

class ImportExportChoice {
 public:
  enum class Direction { exportConfig, importConfig };
  enum class Target { file, xrd07 };

  explicit ImportExportChoice(Direction direction) : direction(direction) {}

  Direction direction;
  Target target = Target::file;  // the file side is checked at the start
  // The accessory's serial port: a path from the machine's list or typed.
  std::string port;

  // "Config Export" or "Import".
  std::string caption() const;
  // "Export to folder" / "Import From File".
  std::string fileChoiceText() const;
  // "Export to XRD-07" / "Import From XRD-07".
  std::string xrd07ChoiceText() const;
  // The accessory choice needs a port: false (the dialog stays open) when
  // it is chosen with an empty port.
  bool complete() const { return target == Target::file || !port.empty(); }
};
