// The managed devices: loaded into and saved from the search engine's
// managed device table (its directed table).
#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "registry/DeviceRegistry.h"
#include "management/DatabaseManager.h"
#include "management/LeadingInteger.h"

namespace {

// The value of an information label; a missing label is added empty, as
// reading the record's map does. The caller holds the record's info lock.
std::string infoValue(ZIVDevice& record, const std::string& label) { return record.infoMap[label]; }

// Copies bytes from the front of the blob, up to mac.size() of them. A shorter or empty blob
// leaves the rest zero-filled, and a longer one is cut.
platform::MacAddress sixBytes(const std::vector<std::uint8_t>& stored) {
  platform::MacAddress mac{};
  std::copy_n(stored.begin(), std::min(stored.size(), mac.size()), mac.begin());
  return mac;
}

}  // namespace

bool DatabaseManager::loadDevices(DeviceRegistry& manager) {
  // The table is emptied before the file is opened. A failed load therefore leaves it empty, or
  // holding only the rows read before the failure.
  manager.clear(DeviceTableId::directed);
  return withConnection([&](CppSQLite3DB& db) {
    CppSQLite3Query rows = db.executeQuery("select * from device_group_view;");
    for (; !rows.atEnd(); rows.next()) {
      // Each record starts from the registry's default password, because no login column is read
      // back here.
      auto record = std::make_unique<ZIVDevice>(manager.defaultDevicePassword());
      record->deviceIp = rows.textValue("deviceIp", "");
      record->modelName = rows.textValue("model_name", "");
      record->macAddr = rows.textValue("macAddr", "");
      record->netMask = rows.textValue("netMask", "");
      record->firmwareVersion = rows.textValue("firmware_vision", "");
      record->utilityIp = rows.textValue("utilityIp", "");
      record->gateway = rows.textValue("gateway", "");
      record->dns1 = rows.textValue("dns1", "");
      record->dns2 = rows.textValue("dns2", "");
      // ipParts is derived from deviceIp, so this must come after deviceIp is assigned.
      record->ipParts = ipAddressClass::parse(record->deviceIp);
      record->groupId = rows.intValue("group_id2", 0);
      record->groupName = rows.textValue("group_name2", "");
      record->infoMap["Device name"] = rows.textValue("device_name", "");
      // A NULL blob arrives as the empty default, which gives a zero-filled address.
      record->deviceID = sixBytes(rows.blobValue("deviceID", {}));
      record->utilityID = sixBytes(rows.blobValue("utilityID", {}));
      // The registry takes ownership of the record.
      manager.addRecord(std::move(record), DeviceTableId::directed);
    }
  });
}

bool DatabaseManager::saveDevices(DeviceRegistry& manager) {
  return withConnection([&](CppSQLite3DB& db) {
    // The registry stays locked from the delete to the commit, so the rows written match a single
    // state of the directed table.
    std::lock_guard table(manager);
    db.executeUpdate("begin transaction;");
    // The delete and the inserts share one transaction. A failure before the commit closes the
    // connection, the transaction is rolled back, and the old rows stay.
    db.executeUpdate("delete from device where 1;");
    // One statement for every row: preparing 10,000 times would cost more
    // than the inserts themselves.
    CppSQLite3Statement insert = db.prepare(
        "insert into device"
        "(macAddr, utilityIp, deviceIp, group_id, group_name,"
        " single_strength, tx_rate, status, login_id, login_passwd, "
        " netMask, serial_number, firmware_vision, gateway, channel,"
        " dns1, dns2, model_name, deviceID, utilityID,device_name)"
        " VALUES(?,?,?,?,?, ?,?,?,?,?, ?,?,?,?,?, ?,?,?,?,?,?);");
    for (const auto& [mac, owned] : manager.table(DeviceTableId::directed)) {
      ZIVDevice& record = *owned;
      // The info lock is needed because infoValue reads, and may add to, infoMap.
      platform::LockWithEntryCounter::Guard info(record.infoLock);
      insert.bindText(1, record.macAddr);
      insert.bindText(2, record.utilityIp);
      insert.bindText(3, record.deviceIp);
      insert.bindInt(4, record.groupId);
      insert.bindText(5, record.groupName);
      // Info texts are stored as their leading integer, so a value such as "54 Mbps" is stored as
      // 54.
      insert.bindInt(6, leadingInteger(infoValue(record, "Signal strength")));
      insert.bindInt(7, leadingInteger(infoValue(record, "Transmission rate")));
      // loginState is read atomically, once per row.
      insert.bindInt(8, record.loginState.load());
      // The password goes to login_id and the user name to login_passwd,
      // as the table has always had them.
      insert.bindText(9, protectedPassword(record.password));
      insert.bindText(10, record.userName);
      insert.bindText(11, record.netMask);
      insert.bindInt(12, leadingInteger(infoValue(record, "Serial No.")));
      insert.bindText(13, record.firmwareVersion);
      insert.bindText(14, record.gateway);
      insert.bindInt(15, leadingInteger(infoValue(record, "Channel")));
      insert.bindText(16, record.dns1);
      insert.bindText(17, record.dns2);
      insert.bindText(18, record.modelName);
      // The address bytes are bound as a blob, and SQLite keeps its own copy.
      insert.bindBlob(19, record.deviceID);
      insert.bindBlob(20, record.utilityID);
      insert.bindText(21, infoValue(record, "Device name"));
      // executeUpdate resets the statement after each row, so the same statement takes the next
      // record's bindings.
      insert.executeUpdate();
    }
    // Finalised before the commit. A non-OK result throws, which skips the commit and leaves the
    // old rows.
    insert.finish();
    db.executeUpdate("commit transaction;");
  });
}
