-- The management database as delivered with the program: the console's
-- groups, search ranges, categorising policies, settings and managed
-- devices. The program only ever updates the property rows below, so every
-- setting it knows must have its row here.

CREATE TABLE deviceGroup (
  group_id            INTEGER PRIMARY KEY AUTOINCREMENT,
  group_level         INTEGER,
  group_index         INTEGER,
  group_AbsoluteIndex INTEGER,
  group_name          TEXT,
  group_self_id       TEXT,
  group_parent        INTEGER,
  group_other         TEXT
);

CREATE TABLE searchRange (
  range_id     INTEGER PRIMARY KEY AUTOINCREMENT,
  start_ip     TEXT,
  end_ip       TEXT,
  range_enable INTEGER
);

CREATE TABLE property (
  property_key   TEXT PRIMARY KEY,
  property_value TEXT
);

CREATE TABLE policy_ip (
  policy_ip_id  INTEGER PRIMARY KEY AUTOINCREMENT,
  start_ip      TEXT,
  end_ip        TEXT,
  group_id      INTEGER,
  policy_enable INTEGER
);

CREATE TABLE policy_str (
  policy_str_id INTEGER PRIMARY KEY AUTOINCREMENT,
  policy_string TEXT,
  group_id      INTEGER,
  policy_enable INTEGER
);

-- deviceID and utilityID hold the six bytes of the two MAC addresses.
CREATE TABLE device (
  macAddr         TEXT,
  utilityIp       TEXT,
  deviceIp        TEXT,
  group_id        INTEGER,
  group_name      TEXT,
  single_strength INTEGER,
  tx_rate         INTEGER,
  status          INTEGER,
  login_id        TEXT,
  login_passwd    TEXT,
  netMask         TEXT,
  serial_number   INTEGER,
  firmware_vision TEXT,
  gateway         TEXT,
  channel         INTEGER,
  dns1            TEXT,
  dns2            TEXT,
  model_name      TEXT,
  deviceID        BLOB,
  utilityID       BLOB,
  device_name     TEXT
);

CREATE VIEW policy_ip_view AS
  SELECT p.policy_ip_id, p.start_ip, p.end_ip, p.group_id, g.group_name, p.policy_enable
  FROM policy_ip AS p LEFT JOIN deviceGroup AS g ON g.group_id = p.group_id;

CREATE VIEW policy_str_view AS
  SELECT p.policy_str_id, p.policy_string, p.group_id, g.group_name, p.policy_enable
  FROM policy_str AS p LEFT JOIN deviceGroup AS g ON g.group_id = p.group_id;

-- A device whose group has been deleted stays, with a NULL group: the
-- console puts it into Uncategorized.
CREATE VIEW device_group_view AS
  SELECT d.deviceIp, d.model_name, d.macAddr, d.netMask, d.firmware_vision, d.utilityIp, d.gateway,
         d.dns1, d.dns2, g.group_id AS group_id2, g.group_name AS group_name2, d.device_name,
         d.deviceID, d.utilityID
  FROM device AS d LEFT JOIN deviceGroup AS g ON g.group_id = d.group_id;

INSERT INTO property (property_key, property_value) VALUES
  ('ENABLE_AUTO_REFRESH', '1'),
  ('SEARCH_LAN', '0'),
  ('INT_REFRESH_TIME', '10'),
  ('INT_QUERY_INFO_TIME', '5'),
  ('ENABLE_POLICY1', '1'),
  ('ENABLE_POLICY2', '1'),
  ('ENABLE_SYSTEM_ALERT', '1');
