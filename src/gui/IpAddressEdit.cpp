/*
 * Line edit that accepts partial dotted addresses while typing and reads them back padded to four
 * numbers.
 */
#include "gui/IpAddressEdit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStringList>

namespace {

// Up to four parts of 0..255, each of them allowed to be empty while typing.
const char* const kTypedAddress =
    R"(^((25[0-5]|2[0-4]\d|1\d\d|[1-9]\d|\d)?\.){0,3}(25[0-5]|2[0-4]\d|1\d\d|[1-9]\d|\d)?$)";

}  // namespace

IpAddressEdit::IpAddressEdit(const char* name, const std::string& address, QWidget* parent) : QLineEdit(parent) {
  setObjectName(name);
  setValidator(new QRegularExpressionValidator(QRegularExpression(kTypedAddress), this));
  setMaxLength(15);
  setAddress(address);
}

std::string IpAddressEdit::address() const {
  const QStringList parts = text().split('.');
  QStringList octets;
  for (int i = 0; i < 4; ++i) {
    const QString part = i < parts.size() ? parts[i] : QString();
    // toInt gives 0 for text that is not a number.
    octets << QString::number(part.isEmpty() ? 0 : part.toInt());
  }
  return octets.join('.').toStdString();
}

void IpAddressEdit::setAddress(const std::string& address) { setText(QString::fromStdString(address)); }
