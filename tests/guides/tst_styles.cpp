// Style files: applying the remembered one, the menu, damaged files, the restart rule.
#include "UMessages.h"
#include "URegistry.h"
#include "UStyleMenu.h"
#include "UStyles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Each test makes a TStyleManager over a store and two folders, then checks the application's
// style sheet, the Style menu's actions and the messages it shows.
class TestStyles : public QObject {
    Q_OBJECT
private:
    // Holds the config folder and the style files, and is removed with the test object.
    QTemporaryDir FDir;
    // Gathers every message text passed to the handler; tests clear it before the steps they
    // check.
    QStringList FMessages;
    // Makes the parent folders first, then writes the bytes over any earlier file at that path.
    void Write(const QString &relative, const QByteArray &text)
    {
        const QString path = FDir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

private slots:
    void initTestCase()
    {
        // Set before any store is made, so settings written under the XDG config folder land
        // inside the temporary folder.
        qputenv("XDG_CONFIG_HOME", FDir.filePath(u"config"_s).toUtf8());
        TMessages::SetHandler([this](TMessages::TKind, const QString &t) { FMessages << t; });
        // A valid sheet at the top of Styles: the default name the tests apply.
        Write(u"prog/Styles/Aqua Light Slate.qss"_s, "QWidget { color: #123456; }");
        // In a subfolder, with an upper-case extension; the menu test shows it is still listed as
        // "Night".
        Write(u"prog/Styles/dark/Night.QSS"_s, "QWidget { background: black; }");
        // The block never closes, so loading it fails.
        Write(u"prog/Styles/Broken.qss"_s, "QWidget { color: red; ");
        Write(u"prog/Styles/Rock&Roll.qss"_s, "QLabel { color: blue; }");
        // Not a .qss file, so it never appears in the menu.
        Write(u"prog/Styles/readme.txt"_s, "not a style");
    }

    void sheetCheck_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        // Braces inside a comment are not counted, so this row passes.
        QTest::newRow("plain") << "QWidget { color: red; } /* c { */"_ba << true;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("open block") << "QWidget { color: red;"_ba << false;
        QTest::newRow("stray close") << "}"_ba << false;
        QTest::newRow("nested") << "A { B { } }"_ba << false;
        QTest::newRow("open comment") << "A { } /*"_ba << false;
        QTest::newRow("binary") << QByteArray("A {\0}", 5) << false;
        QTest::newRow("not utf-8") << "A { color: \xff\xfe; }"_ba << false;
    }
    void sheetCheck()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        // Every row overwrites the same check.qss before loading it.
        Write(u"check.qss"_s, text);
        QString sheet;
        QCOMPARE(LoadStyleSheet(FDir.filePath(u"check.qss"_s), sheet), valid);
    }

    void appliesTheRememberedStyleOrTheBuiltIn()
    {
        TUserStore store(u"styles"_s, u"1"_s);
        TStyleManager styles(store, FDir.filePath(u"prog"_s), FDir.filePath(u"cwd"_s));
        // With no Theme stored, the default name is applied and returned, and the sheet becomes
        // that file's text.
        QCOMPARE(styles.ApplyRememberedStyle(u"Aqua Light Slate"_s), u"Aqua Light Slate"_s);
        QCOMPARE(qApp->styleSheet(), u"QWidget { color: #123456; }"_s);
        // A remembered name with no file behind it gives "windows" and an empty sheet.
        store.WriteString(u"Theme"_s, u"Missing"_s);
        QCOMPARE(styles.ApplyRememberedStyle(u"Aqua Light Slate"_s), u"windows"_s);
        QCOMPARE(qApp->styleSheet(), QString());
        // Only the program's own "Styles" folder or the working folder's are looked at.
        QCOMPARE(FindStyleFile(u"Night"_s, FDir.filePath(u"prog"_s), FDir.path()), QString());
    }

    void menuListsStylesAndReportsDamagedOnes()
    {
        FMessages.clear();
        TUserStore store(u"styles"_s, u"2"_s);
        TStyleManager styles(store, FDir.filePath(u"prog"_s), FDir.filePath(u"cwd"_s));
        // Applied first, so the menu can check the style in use.
        styles.ApplyRememberedStyle(u"Aqua Light Slate"_s);
        QMenu main;
        QMenu *style = main.addMenu(u"Style"_s);
        styles.FillStyleMenu(style, nullptr);
        QStringList captions;
        for (QAction *a : style->actions())
            captions << a->text();
        // Sorted, so the menu's own order does not matter.
        captions.sort();
        QCOMPARE(captions, (QStringList{u"Aqua Light Slate"_s, u"Broken"_s, u"Night"_s, u"Rock&Roll"_s}));
        // Broken.qss is still listed, but its full path is reported once as not valid.
        QCOMPARE(FMessages, QStringList{FDir.filePath(u"prog/Styles/Broken.qss"_s) + u" is not valid style"_s});
        for (QAction *a : style->actions())
            QCOMPARE(a->isChecked(), a->text() == u"Aqua Light Slate"_s);

        // Choosing one stores its name without accelerator marks and asks for a restart;
        // the look does not change now.
        FMessages.clear();
        const QString before = qApp->styleSheet();
        for (QAction *a : style->actions())
            if (a->text() == u"Rock&Roll"_s)
                a->trigger();
        QCOMPARE(FMessages, QStringList{u"Please restart application"_s});
        // The ampersand is dropped, so "Rock&Roll" is stored as "RockRoll".
        QCOMPARE(store.ReadString(u"Theme"_s, QString()), u"RockRoll"_s);
        QCOMPARE(qApp->styleSheet(), before);
        // No file is named "RockRoll", so the remembered name falls back to "windows".
        QCOMPARE(styles.ApplyRememberedStyle(u"Aqua Light Slate"_s), u"windows"_s);
    }

    void noStyleFilesRemovesTheMenu()
    {
        TUserStore store(u"styles"_s, u"3"_s);
        // Neither folder exists, so no style file is found.
        TStyleManager styles(store, FDir.filePath(u"nothing"_s), FDir.filePath(u"nothing"_s));
        QMenu main;
        QMenu *style = main.addMenu(u"Style"_s);
        styles.FillStyleMenu(style, nullptr);
        // Without files, the Style submenu's own action is taken off the parent menu.
        QVERIFY(!main.actions().contains(style->menuAction()));
    }
};

QTEST_MAIN(TestStyles)
#include "tst_styles.moc"
