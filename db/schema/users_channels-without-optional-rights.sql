-- Replaces users_channels by the older form without AllowServerRecord and
-- AllowHiResRecord (sites that never added them), for SQLite and MariaDB alike.
-- Rows are dropped with the table.

DROP TABLE users_channels;

CREATE TABLE users_channels (
  user_id INTEGER NOT NULL,
  channel_id INTEGER NOT NULL,
  AllowRecord INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, channel_id)
);
