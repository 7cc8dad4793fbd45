-- Tables the viewer reads and writes, for MySQL or MariaDB (demo and tests).
-- One statement per ";" at the end of a line. The viewer spells some table names in
-- other letter cases (Person, person): run the server with lower_case_table_names=1.

CREATE TABLE Users (
  ID INT NOT NULL PRIMARY KEY,
  username VARCHAR(100) NOT NULL,
  -- Passwords compare exactly, letter case included.
  password VARCHAR(100) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin NOT NULL,
  role_id INT NOT NULL DEFAULT 1,
  EPG INT NULL,
  PPG INT NULL,
  Shot INT NULL,
  Name VARCHAR(200) NULL
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE channels (
  ID INT NOT NULL PRIMARY KEY,
  Name VARCHAR(200) NOT NULL,
  EPGID VARCHAR(50) NULL,
  Url VARCHAR(500) NULL,
  Record VARCHAR(500) NULL
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE users_channels (
  user_id INT NOT NULL,
  channel_id INT NOT NULL,
  AllowRecord BOOLEAN NOT NULL DEFAULT 0,
  AllowServerRecord BOOLEAN NOT NULL DEFAULT 0,
  AllowHiResRecord BOOLEAN NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, channel_id)
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE T_EPG (
  ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  BID INT NULL,
  TID INT NULL,
  CID INT NULL,
  EID INT NULL,
  EDate VARCHAR(10) NULL,
  ETime VARCHAR(8) NULL,
  EDuration VARCHAR(10) NULL,
  CName VARCHAR(200) NULL,
  Title VARCHAR(500) NULL,
  Description TEXT NULL,
  KeyWords TEXT NULL,
  UserID INT NULL,
  KEY IX_T_EPG_Date (EDate, ETime)
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE T_PPG (
  ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  BID INT NULL,
  TID INT NULL,
  CID INT NULL,
  CName VARCHAR(200) NULL,
  Title VARCHAR(200) NULL,
  PPG VARCHAR(200) NULL,
  AgreementKind VARCHAR(50) NULL,
  AgreementNumber VARCHAR(50) NULL,
  EDate VARCHAR(50) NULL,
  ETime VARCHAR(50) NULL,
  EDuration VARCHAR(50) NULL,
  Description VARCHAR(400) NULL,
  UserID INT NULL,
  KeyWords VARCHAR(2000) NULL,
  KEY IX_T_PPG_Date (EDate, ETime)
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE T_Log (
  ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  LogTime DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  UserID INT NULL,
  Computer VARCHAR(200) NULL,
  CName VARCHAR(200) NULL,
  Action VARCHAR(500) NULL
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE T_Dictionary (
  KeyWords VARCHAR(200) NOT NULL
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE person (
  personId INT NOT NULL PRIMARY KEY,
  personName VARCHAR(200) NOT NULL
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE TrainingImages (
  ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  personId INT NOT NULL,
  imgName VARCHAR(500) NOT NULL
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE LabeledFaces (
  ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  imageID INT NULL,
  personID INT NOT NULL,
  imagePath VARCHAR(500) NULL,
  `condition` VARCHAR(200) NULL
) DEFAULT CHARSET=utf8mb4;

CREATE TABLE FaceRecognitionHistory (
  ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  EPGID VARCHAR(50) NULL,
  startDateTime DATETIME NULL,
  endDateTime DATETIME NULL,
  Datetime DATETIME NULL,
  ImgAddress VARCHAR(500) NULL,
  PersonName VARCHAR(200) NULL,
  personId INT NULL,
  isLabeled INT NOT NULL DEFAULT 0,
  recognitionScore DOUBLE NULL,
  isRecordedTraffic INT NOT NULL DEFAULT 0
) DEFAULT CHARSET=utf8mb4;

-- Recording health: one row per stretch a recorder's analysis found (a gap, a missing or
-- short chunk, a stop; black, frozen, silent). Value: what was measured (see Kind).
CREATE TABLE T_Health (
  ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  ChannelID INT NOT NULL,
  Kind VARCHAR(16) NOT NULL,
  StartTime DATETIME(3) NOT NULL,
  EndTime DATETIME(3) NOT NULL,
  Value DOUBLE NULL,
  Note VARCHAR(400) NULL,
  Found DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  KEY IX_T_Health_Time (ChannelID, StartTime)
) DEFAULT CHARSET=utf8mb4;
