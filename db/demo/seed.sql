-- Demo data for the viewer, plain INSERTs that SQLite and MariaDB both accept.
-- "@ARCHIVE@" stands for the archive root; the demo script puts the real folder in.
-- One statement per ";" at the end of a line.

INSERT INTO channels (ID, Name, EPGID, Url, Record) VALUES (1, 'Channel One', '1-1-1', 'http://127.0.0.1:18080/1', '@ARCHIVE@/channel1/#Date');
INSERT INTO channels (ID, Name, EPGID, Url, Record) VALUES (2, 'News 24', '1-1-2', 'http://127.0.0.1:18080/2', '@ARCHIVE@/news24/#Date');
INSERT INTO channels (ID, Name, EPGID, Url, Record) VALUES (3, 'Radio Tessaly', '1-1-3', 'http://127.0.0.1:18080/3', '@ARCHIVE@/radio/#ShamsiDate');
INSERT INTO channels (ID, Name, EPGID, Url, Record) VALUES (4, 'Sport HD', '1-1-4', 'http://127.0.0.1:18080/4', '@ARCHIVE@/sport/#Date');

INSERT INTO Users (ID, username, password, role_id, EPG, PPG, Shot, Name) VALUES (1, 'demo', 'demo', 1, 2, 1, 2, 'Demo Operator');
INSERT INTO Users (ID, username, password, role_id, EPG, PPG, Shot, Name) VALUES (2, 'operator', 'operator', 1, 1, 0, 0, 'Shift Operator');
INSERT INTO Users (ID, username, password, role_id, EPG, PPG, Shot, Name) VALUES (3, 'O''Neil', 'o''neil pass', 1, -2, -2, 1, 'Kevin O''Neil');
INSERT INTO Users (ID, username, password, role_id, EPG, PPG, Shot, Name) VALUES (4, 'feeder', 'feeder', 2, NULL, NULL, NULL, 'EPG Feed');

INSERT INTO users_channels (user_id, channel_id, AllowRecord, AllowServerRecord, AllowHiResRecord) VALUES (1, 1, 1, 1, 1);
INSERT INTO users_channels (user_id, channel_id, AllowRecord, AllowServerRecord, AllowHiResRecord) VALUES (1, 2, 1, 0, 1);
INSERT INTO users_channels (user_id, channel_id, AllowRecord, AllowServerRecord, AllowHiResRecord) VALUES (1, 3, 0, 1, 0);
INSERT INTO users_channels (user_id, channel_id, AllowRecord, AllowServerRecord, AllowHiResRecord) VALUES (2, 1, 1, 0, 0);
INSERT INTO users_channels (user_id, channel_id, AllowRecord, AllowServerRecord, AllowHiResRecord) VALUES (2, 4, 0, 0, 1);
INSERT INTO users_channels (user_id, channel_id, AllowRecord, AllowServerRecord, AllowHiResRecord) VALUES (3, 2, 1, 1, 0);
INSERT INTO users_channels (user_id, channel_id, AllowRecord, AllowServerRecord, AllowHiResRecord) VALUES (3, 4, 1, 0, 0);
INSERT INTO users_channels (user_id, channel_id, AllowRecord, AllowServerRecord, AllowHiResRecord) VALUES (4, 1, 1, 1, 1);

INSERT INTO T_EPG (BID, TID, CID, EID, EDate, ETime, EDuration, CName, Title, Description, KeyWords, UserID) VALUES (1, 1, 1, 101, '2026/12/12', '06:00:00', '120:00', 'Channel One', 'Morning Show', 'Live talk and music from the studio.', NULL, 0);
INSERT INTO T_EPG (BID, TID, CID, EID, EDate, ETime, EDuration, CName, Title, Description, KeyWords, UserID) VALUES (1, 1, 1, 102, '2026/12/12', '08:00:00', '030:00', 'Channel One', 'Cartoon Time', 'Animated series for children.', NULL, 0);
INSERT INTO T_EPG (BID, TID, CID, EID, EDate, ETime, EDuration, CName, Title, Description, KeyWords, UserID) VALUES (1, 1, 1, 103, '2026/12/13', '06:00:00', '120:00', 'Channel One', 'Morning Show', 'Guests talk about the weekend''s match.', NULL, 0);
INSERT INTO T_EPG (BID, TID, CID, EID, EDate, ETime, EDuration, CName, Title, Description, KeyWords, UserID) VALUES (1, 1, 1, 104, '2026/12/13', '20:00:00', '095:30', 'Channel One', 'Evening Film', 'A family drama.', NULL, 1);
INSERT INTO T_EPG (BID, TID, CID, EID, EDate, ETime, EDuration, CName, Title, Description, KeyWords, UserID) VALUES (1, 1, 2, 201, '2026/12/12', '12:00:00', '030:00', 'News 24', 'Midday News', 'Headlines at noon.', NULL, 0);
INSERT INTO T_EPG (BID, TID, CID, EID, EDate, ETime, EDuration, CName, Title, Description, KeyWords, UserID) VALUES (1, 1, 2, 202, '2026/12/13', '12:00:00', '030:00', 'News 24', 'Midday News', 'Headlines at noon.', NULL, 0);
INSERT INTO T_EPG (BID, TID, CID, EID, EDate, ETime, EDuration, CName, Title, Description, KeyWords, UserID) VALUES (1, 1, 2, 203, '2026/12/13', '18:30:00', '045:00', 'News 24', 'World Report', 'Correspondents from abroad.', NULL, 0);
INSERT INTO T_EPG (BID, TID, CID, EID, EDate, ETime, EDuration, CName, Title, Description, KeyWords, UserID) VALUES (1, 1, 2, 204, '2026/12/14', '07:00:00', '060:00', 'News 24', 'Breakfast News', 'Morning headlines, weather and traffic.', NULL, 0);
INSERT INTO T_EPG (BID, TID, CID, EID, EDate, ETime, EDuration, CName, Title, Description, KeyWords, UserID) VALUES (1, 1, 3, 301, '2026/12/13', '09:00:00', '060:00', 'Radio Tessaly', 'Classical Hour', 'Chamber music.', NULL, 0);
INSERT INTO T_EPG (BID, TID, CID, EID, EDate, ETime, EDuration, CName, Title, Description, KeyWords, UserID) VALUES (1, 1, 3, 302, '2026/12/13', '10:00:00', '1440:00', 'Radio Tessaly', 'Open Line', 'Listeners call in; runs all day.', NULL, 0);
INSERT INTO T_EPG (BID, TID, CID, EID, EDate, ETime, EDuration, CName, Title, Description, KeyWords, UserID) VALUES (1, 1, 4, 401, '2026/12/13', '15:00:00', '105:00', 'Sport HD', 'Football: Harbour v Hill', 'League match, live.', NULL, 0);
INSERT INTO T_EPG (BID, TID, CID, EID, EDate, ETime, EDuration, CName, Title, Description, KeyWords, UserID) VALUES (1, 1, 4, 402, '2026/12/14', '21:00:00', '060:00', 'Sport HD', 'Highlights', 'The day''s goals.', NULL, 0);

INSERT INTO T_PPG (BID, TID, CID, CName, Title, PPG, AgreementKind, AgreementNumber, EDate, ETime, EDuration, Description, UserID, KeyWords) VALUES (1, 1, 1, 'Channel One', 'Morning Show', 'Harbour Bank', 'Sponsorship', 'A-1001', '1405/09/22', '06:00:00', '02:00:00', 'Opening and closing credits.', 0, NULL);
INSERT INTO T_PPG (BID, TID, CID, CName, Title, PPG, AgreementKind, AgreementNumber, EDate, ETime, EDuration, Description, UserID, KeyWords) VALUES (1, 1, 2, 'News 24', 'World Report', 'Northern Tea', 'Product placement', 'A-1002', '1405/09/22', '18:30:00', '00:45:00', 'Cup on the desk.', 0, NULL);
INSERT INTO T_PPG (BID, TID, CID, CName, Title, PPG, AgreementKind, AgreementNumber, EDate, ETime, EDuration, Description, UserID, KeyWords) VALUES (1, 1, 4, 'Sport HD', 'Football: Harbour v Hill', 'Hill Motors', 'Sponsorship', 'A-1003', '1405/09/22', '15:00:00', '01:45:00', 'Pitch-side boards.', 0, NULL);

INSERT INTO T_Dictionary (KeyWords) VALUES ('News');
INSERT INTO T_Dictionary (KeyWords) VALUES ('Sport');
INSERT INTO T_Dictionary (KeyWords) VALUES ('Football');
INSERT INTO T_Dictionary (KeyWords) VALUES ('Weather');
INSERT INTO T_Dictionary (KeyWords) VALUES ('Interview');
INSERT INTO T_Dictionary (KeyWords) VALUES ('Music');
INSERT INTO T_Dictionary (KeyWords) VALUES ('Children');

INSERT INTO person (personId, personName) VALUES (1, 'Anna Berg');
INSERT INTO person (personId, personName) VALUES (2, 'Kevin O''Neil');
INSERT INTO person (personId, personName) VALUES (3, 'Ali Rezaei');
INSERT INTO person (personId, personName) VALUES (4, 'Mina Karimi');

INSERT INTO TrainingImages (personId, imgName) VALUES (1, 'faces/training/anna-1.jpg');
INSERT INTO TrainingImages (personId, imgName) VALUES (1, 'faces/training/anna-2.jpg');
INSERT INTO TrainingImages (personId, imgName) VALUES (3, 'faces/training/ali-1.jpg');

INSERT INTO FaceRecognitionHistory (EPGID, startDateTime, endDateTime, Datetime, ImgAddress, PersonName, personId, isLabeled, recognitionScore, isRecordedTraffic) VALUES ('1-1-2', '2026-12-13 12:01:10', '2026-12-13 12:01:17', '2026-12-13 12:01:10', 'faces/shots/news24-0001.jpg', 'Anna Berg', NULL, 0, 0.91, 1);
INSERT INTO FaceRecognitionHistory (EPGID, startDateTime, endDateTime, Datetime, ImgAddress, PersonName, personId, isLabeled, recognitionScore, isRecordedTraffic) VALUES ('1-1-2', '2026-12-13 12:05:00', '2026-12-13 12:05:42', '2026-12-13 12:05:00', 'faces/shots/news24-0002.jpg', 'Kevin O''Neil', NULL, 0, 0.77, 1);
INSERT INTO FaceRecognitionHistory (EPGID, startDateTime, endDateTime, Datetime, ImgAddress, PersonName, personId, isLabeled, recognitionScore, isRecordedTraffic) VALUES ('1-1-2', '2026-12-13 18:31:00', '2026-12-13 18:31:09', '2026-12-13 18:31:00', 'faces/shots/news24-0003.jpg', 'Anna Berg', NULL, 0, 0.88, 1);
INSERT INTO FaceRecognitionHistory (EPGID, startDateTime, endDateTime, Datetime, ImgAddress, PersonName, personId, isLabeled, recognitionScore, isRecordedTraffic) VALUES ('1-1-2', '2026-12-12 12:02:00', '2026-12-12 12:02:05', '2026-12-12 12:02:00', 'faces/shots/news24-0004.jpg', 'Ali Rezaei', NULL, 0, 0.65, 1);
INSERT INTO FaceRecognitionHistory (EPGID, startDateTime, endDateTime, Datetime, ImgAddress, PersonName, personId, isLabeled, recognitionScore, isRecordedTraffic) VALUES ('1-1-2', '2026-12-13 12:10:00', '2026-12-13 12:10:03', '2026-12-13 12:10:00', 'faces/shots/news24-0005.jpg', 'Anna Berg', NULL, 0, 0.52, 0);
INSERT INTO FaceRecognitionHistory (EPGID, startDateTime, endDateTime, Datetime, ImgAddress, PersonName, personId, isLabeled, recognitionScore, isRecordedTraffic) VALUES ('1-1-1', '2026-12-13 06:15:00', '2026-12-13 06:15:20', '2026-12-13 06:15:00', 'faces/shots/channel1-0001.jpg', 'Mina Karimi', NULL, 0, 0.83, 1);
