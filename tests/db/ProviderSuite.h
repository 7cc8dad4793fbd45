#pragma once
// One suite for every database provider: each subclass makes fresh seeded databases on
// its own server (a SQLite file, the MariaDB fixture) and the same cases run on both.
#include "TestDb.h"
#include "UDMCommon.h"

#include <QObject>
#include <memory>
#include <optional>

class TProviderSuite : public QObject {
    Q_OBJECT
protected:
    // A fresh database named after tag, with the schema and the demo data.
    virtual std::optional<TConnectionSettings> CreateDatabase(const QString &tag,
                                                              QString *error) = 0;
    // Runs a script file of db/schema on a database made by CreateDatabase.
    virtual bool RunSchemaScript(const TConnectionSettings &settings, const QString &script,
                                 QString *error) = 0;
    virtual void DropDatabases() = 0;

    // A connection to the shared seeded database; tests that write use their own.
    std::unique_ptr<TDMCommon> Connect(const TConnectionSettings &settings,
                                       const TClock *clock = nullptr, bool iranDST = false);
    TDialect Dialect() const { return TDMCommon::DialectOf(FMain.ProviderName); }

    TConnectionSettings FMain;

private slots:
    void initTestCase();
    void cleanupTestCase();

    void login_data();
    void login();
    void accessLevels_data();
    void accessLevels();
    void userChannels_data();
    void userChannels();
    void channelRights_data();
    void channelRights();
    void channelRightsWithoutOptionalColumns();
    void logRowsReadBackExactly();
    void statementsFindTheirRows_data();
    void statementsFindTheirRows();
    void personAndFaceLabelling();
    void hitsGridAndLabelsThroughThePersonsLayer();
    void databaseErrorsRaiseWithDriverText();
    void clockFollowsSameMachineServer();
    void clockCorrectsSkewedWorkstation();
    void clockWithIranianSummerTime();
};
