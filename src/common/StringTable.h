#pragma once

// The system's numbered texts: window captions, labels and the messages the
// user sees. One table, so that every front end shows the same words.

namespace StringId {
constexpr int productName = 100;
constexpr int productVersion = 101;
constexpr int assignIpOk = 106;
constexpr int assignIpFailed = 107;
constexpr int unlockOk = 108;
constexpr int unlockFailed = 109;
constexpr int fileDoesNotExist = 103;
constexpr int fileLengthFieldError = 115;
constexpr int fileFormatError2106 = 116;
constexpr int fileFormatError2107 = 117;
constexpr int versionFieldError = 118;
constexpr int collisionError = 119;
constexpr int firmwareUpgradeFailed = 120;
constexpr int firmwareFileNotFound = 122;
constexpr int connectionTerminated = 123;
constexpr int pleaseWait = 124;
constexpr int upgradeInitial = 126;
constexpr int alreadyUnlocked = 127;
constexpr int connectionTimeout = 128;
constexpr int disableUpload = 129;
constexpr int createUtilityPassword = 130;
constexpr int passwordIncorrect = 134;
constexpr int passwordTooShort = 135;
constexpr int passwordTooLong = 136;
constexpr int cancelPasswordSettings = 137;
constexpr int queryingDeviceInfo = 138;
constexpr int notValid = 145;
constexpr int newPasswordsInconsistent = 146;
constexpr int currentPasswordIncorrect = 147;
constexpr int passwordEmpty = 148;
constexpr int passwordUpdated = 149;
constexpr int deviceExistsInList = 150;
constexpr int macAddressTitle = 151;
constexpr int ipAddressTitle = 152;
constexpr int subnetMaskTitle = 153;
constexpr int gatewayTitle = 154;
constexpr int staticIpAddress = 155;
constexpr int dhcpForAll = 156;
constexpr int assignSequentially = 157;
constexpr int ipsNotEnough = 158;
constexpr int ipInvalid = 159;
constexpr int uploadTimeout = 160;
constexpr int upgradeTimeout = 161;
constexpr int retryCountLabel = 162;
constexpr int retryIntervalLabel = 163;
constexpr int connectionTimeoutLabel = 164;
constexpr int upgradeTimeoutLabel = 165;
constexpr int protocolTimeoutLabel = 166;
constexpr int primaryDnsTitle = 168;
constexpr int secondaryDnsTitle = 169;
constexpr int confirmPassword = 172;
constexpr int upgradeDuplicateIp = 173;
constexpr int unlockDuplicateIp = 174;
constexpr int refreshAllDuplicateIp = 175;
constexpr int queryInfoFailed = 178;
constexpr int confirmStopLogin = 182;
// The web transfer's status k is shown as transferStatusBase + k.
constexpr int transferStatusBase = 183;
constexpr int httpServiceCaption = 201;
constexpr int configExportCaption = 204;
// The management console's device status words.
constexpr int deviceInitial = 183;
constexpr int deviceActive = 209;
constexpr int deviceUnreachable = 210;
constexpr int xrd07Fail = 214;  // followed by the reason
constexpr int selectOneDevice = 216;
constexpr int accessingXrd07 = 217;
constexpr int exportToXrd07 = 218;
constexpr int exportToFolder = 219;
constexpr int selectOneFolder = 220;
constexpr int webLoginFailed = 221;
constexpr int exportFailed = 222;
constexpr int exportSucceeded = 223;
constexpr int xrd07OneDeviceOnly = 261;
constexpr int searchTitle = 264;
constexpr int searchDevicesQuestion = 265;
constexpr int searchDevicesAfter = 269;  // "%s": the seconds left
// Texts the system shows without a number of their own: 1000 and up.
constexpr int duplicateIpDetected = 1001;
constexpr int selectOneItemOnly = 1002;
constexpr int selectAtLeastOneField = 1003;
// The directed searches' refusals and outcomes.
constexpr int enterAnIpAddress = 1040;
constexpr int ipRangeNotClassC = 1041;
constexpr int ipRangeIncorrect = 1042;
constexpr int specificDeviceNotFound = 1043;
constexpr int noDeviceInRange = 1044;
// The multi-device IP dialog's closing question.
constexpr int searchDeviceQuestion = 1050;
// The upgrade window's questions, and what it says of its own accord.
constexpr int confirmReboot = 1060;
constexpr int confirmCancel = 1061;
constexpr int dataConnectionNotOpened = 1062;
constexpr int firmwareFileTooLarge = 1063;
}  // namespace StringId

// The text of a numbered string; "" for a number the table does not hold.
const char* stringResource(int id);
