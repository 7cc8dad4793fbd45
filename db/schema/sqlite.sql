-- Tables the viewer reads and writes, for an embedded SQLite database (demo and tests).
-- One statement per ";" at the end of a line.

CREATE TABLE Users (
  ID INTEGER PRIMARY KEY,
  username TEXT NOT NULL,
  password TEXT NOT NULL,
  role_id INTEGER NOT NULL DEFAULT 1,
  EPG INTEGER,
  PPG INTEGER,
  Shot INTEGER,
  Name TEXT
);

CREATE TABLE channels (
  ID INTEGER PRIMARY KEY,
  Name TEXT NOT NULL,
  EPGID TEXT,
  Url TEXT,
  Record TEXT
);

CREATE TABLE users_channels (
  user_id INTEGER NOT NULL,
  channel_id INTEGER NOT NULL,
  AllowRecord BOOLEAN NOT NULL DEFAULT 0,
  AllowServerRecord BOOLEAN NOT NULL DEFAULT 0,
  AllowHiResRecord BOOLEAN NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, channel_id)
);

CREATE TABLE T_EPG (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  BID INTEGER,
  TID INTEGER,
  CID INTEGER,
  EID INTEGER,
  EDate TEXT,
  ETime TEXT,
  EDuration TEXT,
  CName TEXT,
  Title TEXT,
  Description TEXT,
  KeyWords TEXT,
  UserID INTEGER
);

-- The guide pages filter by a date range and list by date and time: one index serves both.
CREATE INDEX IX_T_EPG_Date ON T_EPG (EDate, ETime);

CREATE TABLE T_PPG (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  BID INTEGER,
  TID INTEGER,
  CID INTEGER,
  CName TEXT,
  Title VARCHAR(200),
  PPG VARCHAR(200),
  AgreementKind VARCHAR(50),
  AgreementNumber VARCHAR(50),
  EDate VARCHAR(50),
  ETime VARCHAR(50),
  EDuration VARCHAR(50),
  Description VARCHAR(400),
  UserID INTEGER,
  KeyWords VARCHAR(2000)
);

CREATE INDEX IX_T_PPG_Date ON T_PPG (EDate, ETime);

-- Local time, like the server clock the viewer reads (CURRENT_TIMESTAMP would be UTC).
CREATE TABLE T_Log (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  LogTime DATETIME NOT NULL DEFAULT (datetime('now','localtime')),
  UserID INTEGER,
  Computer TEXT,
  CName TEXT,
  Action TEXT
);

CREATE TABLE T_Dictionary (
  KeyWords TEXT NOT NULL
);

CREATE TABLE person (
  personId INTEGER PRIMARY KEY,
  personName TEXT NOT NULL
);

CREATE TABLE TrainingImages (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  personId INTEGER NOT NULL,
  imgName TEXT NOT NULL
);

CREATE TABLE LabeledFaces (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  imageID INTEGER,
  personID INTEGER NOT NULL,
  imagePath TEXT,
  condition TEXT
);

CREATE TABLE FaceRecognitionHistory (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  EPGID TEXT,
  startDateTime DATETIME,
  endDateTime DATETIME,
  Datetime DATETIME,
  ImgAddress TEXT,
  PersonName TEXT,
  personId INTEGER,
  isLabeled INTEGER NOT NULL DEFAULT 0,
  recognitionScore REAL,
  isRecordedTraffic INTEGER NOT NULL DEFAULT 0
);

-- Recording health: one row per stretch a recorder's analysis found (a gap, a missing or
-- short chunk, a stop; black, frozen, silent). Value: what was measured (see Kind).
CREATE TABLE T_Health (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  ChannelID INTEGER NOT NULL,
  Kind VARCHAR(16) NOT NULL,
  StartTime DATETIME NOT NULL,
  EndTime DATETIME NOT NULL,
  Value REAL,
  Note VARCHAR(400),
  Found DATETIME NOT NULL DEFAULT (datetime('now','localtime'))
);

CREATE INDEX IX_T_Health_Time ON T_Health (ChannelID, StartTime);
