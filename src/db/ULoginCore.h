#pragma once
// The login check, channel rights, access levels and the action log, without windows.
#include "UChannelDirectory.h"

#include <QByteArray>
#include <QString>
#include <optional>

class TDMCommon;

// Scrambles and unscrambles (the same operation) the remembered password bytes.
QByteArray ScramblePassword(const QByteArray &bytes);

// Runs the login statement on the scratch query; the user's ID when a row came back.
// The row is kept (TDMCommon::LastRow) for the access levels; the query is finished.
std::optional<int> CheckLogin(TDMCommon &dm, int roleId, const QString &userName,
                              const QString &password);

struct TAccessLevels {
    int EPGAccessLevel = 0;
    int PPGAccessLevel = 0;
    int ShotAccessLevel = 0;
};
// Reads EPG, PPG and Shot of the row the last scratch statement (the login) left
// (absolute values; empty reads 0).
TAccessLevels ReadAccessLevels(TDMCommon &dm);

TChannelRights LoadChannelRights(TDMCommon &dm, int channelId, int userId);

// One T_Log row; raises EDatabaseError when the insert fails.
void WriteLog(TDMCommon &dm, int userId, const QString &computer, const QString &cname,
              const QString &action);
