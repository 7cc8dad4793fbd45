-- Tables the viewer reads and writes, for SQL Server (a reference; the production
-- database is made and filled by other systems). One statement per ";" at line end.

CREATE TABLE Users (
  ID INT NOT NULL PRIMARY KEY,
  username NVARCHAR(100) NOT NULL,
  password NVARCHAR(100) NOT NULL,
  role_id INT NOT NULL DEFAULT 1,
  EPG INT NULL,
  PPG INT NULL,
  Shot INT NULL,
  Name NVARCHAR(200) NULL
);

CREATE TABLE channels (
  ID INT NOT NULL PRIMARY KEY,
  Name NVARCHAR(200) NOT NULL,
  EPGID VARCHAR(50) NULL,
  Url NVARCHAR(500) NULL,
  Record NVARCHAR(500) NULL
);

CREATE TABLE users_channels (
  user_id INT NOT NULL,
  channel_id INT NOT NULL,
  AllowRecord BIT NOT NULL DEFAULT 0,
  AllowServerRecord BIT NOT NULL DEFAULT 0,
  AllowHiResRecord BIT NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, channel_id)
);

CREATE TABLE T_EPG (
  ID INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  BID INT NULL,
  TID INT NULL,
  CID INT NULL,
  EID INT NULL,
  EDate VARCHAR(10) NULL,
  ETime VARCHAR(8) NULL,
  EDuration VARCHAR(10) NULL,
  CName NVARCHAR(200) NULL,
  Title NVARCHAR(500) NULL,
  Description NVARCHAR(MAX) NULL,
  KeyWords NVARCHAR(MAX) NULL,
  UserID INT NULL
);

-- The guide pages filter by a date range and list by date and time: one index serves both.
CREATE INDEX IX_T_EPG_Date ON T_EPG (EDate, ETime);

CREATE TABLE T_PPG (
  ID INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  BID INT NULL,
  TID INT NULL,
  CID INT NULL,
  CName NVARCHAR(200) NULL,
  Title NVARCHAR(200) NULL,
  PPG NVARCHAR(200) NULL,
  AgreementKind NVARCHAR(50) NULL,
  AgreementNumber NVARCHAR(50) NULL,
  EDate VARCHAR(50) NULL,
  ETime VARCHAR(50) NULL,
  EDuration VARCHAR(50) NULL,
  Description NVARCHAR(400) NULL,
  UserID INT NULL,
  KeyWords NVARCHAR(2000) NULL
);

CREATE INDEX IX_T_PPG_Date ON T_PPG (EDate, ETime);

CREATE TABLE T_Log (
  ID INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  LogTime DATETIME NOT NULL DEFAULT GETDATE(),
  UserID INT NULL,
  Computer NVARCHAR(200) NULL,
  CName NVARCHAR(200) NULL,
  Action NVARCHAR(500) NULL
);

CREATE TABLE T_Dictionary (
  KeyWords NVARCHAR(200) NOT NULL
);

CREATE TABLE person (
  personId INT NOT NULL PRIMARY KEY,
  personName NVARCHAR(200) NOT NULL
);

CREATE TABLE TrainingImages (
  ID INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  personId INT NOT NULL,
  imgName NVARCHAR(500) NOT NULL
);

CREATE TABLE LabeledFaces (
  ID INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  imageID INT NULL,
  personID INT NOT NULL,
  imagePath NVARCHAR(500) NULL,
  condition NVARCHAR(200) NULL
);

CREATE TABLE FaceRecognitionHistory (
  ID INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  EPGID VARCHAR(50) NULL,
  startDateTime DATETIME NULL,
  endDateTime DATETIME NULL,
  Datetime DATETIME NULL,
  ImgAddress NVARCHAR(500) NULL,
  PersonName NVARCHAR(200) NULL,
  personId INT NULL,
  isLabeled INT NOT NULL DEFAULT 0,
  recognitionScore FLOAT NULL,
  isRecordedTraffic INT NOT NULL DEFAULT 0
);

-- Recording health: one row per stretch a recorder's analysis found (a gap, a missing or
-- short chunk, a stop; black, frozen, silent). Value: what was measured (see Kind).
CREATE TABLE T_Health (
  ID INT IDENTITY(1,1) NOT NULL PRIMARY KEY,
  ChannelID INT NOT NULL,
  Kind VARCHAR(16) NOT NULL,
  StartTime DATETIME NOT NULL,
  EndTime DATETIME NOT NULL,
  Value FLOAT NULL,
  Note NVARCHAR(400) NULL,
  Found DATETIME NOT NULL DEFAULT GETDATE()
);

CREATE INDEX IX_T_Health_Time ON T_Health (ChannelID, StartTime);
