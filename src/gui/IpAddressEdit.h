#pragma once

// An IPv4 address control: four dotted decimal numbers of at most 255 each.
// It always delivers four numbers; an empty or unfinished part counts as 0,
// so an empty control gives "0.0.0.0".

#include <QLineEdit>
#include <string>

class IpAddressEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit IpAddressEdit(const char* name, const std::string& address, QWidget* parent = nullptr);

  std::string address() const;
  void setAddress(const std::string& address);
};
