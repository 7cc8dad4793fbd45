// The Persons Shot page and the person dialog over a real SQLite database made from the
// schema and the demo seed: the grid's rows and texts, the search, the picture of the hit
// where the selection stops, a double click, and labelling with the rows it writes.
#include "DateFunc.h"
#include "TestDb.h"
#include "TestLooks.h"
#include "UDMCommon.h"
#include "UMessages.h"
#include "UPersonsShotPage.h"
#include "uPersonDefine.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
// A fixed "now" handed to the page, so the dialog's date and time pickers start at a known moment.
const QDateTime kNow(QDate(2026, 12, 13), QTime(9, 30, 0));

// The page as the main window holds it, over its own database file.
struct TRig {
    // Each rig gets a fresh database file and a page parented to its own window, as the main
    // window would hold it.
    explicit TRig(const QString &dbFile, const QString &pictures)
    {
        QString error;
        // A constructor cannot use QVERIFY, so a failed database build aborts the run.
        if (!TestDb::CreateSqliteDatabase(dbFile, true, &error))
            qFatal("%s", qPrintable(error));
        DM.Init(TestDb::SqliteSettings(dbFile));
        // The callbacks read the rig's fields on every call. A test changes Channel or DateText
        // and then calls OpenPersonsShot again to see the effect. Only the EPGID field is
        // answered, and "No Guide" gives an empty id.
        Page = new TPersonsShotPage(
            TPersonsShotContext{DM, [this] { return Channel; },
                                [this](const QString &channel, const QString &field) {
                                    return field == u"EPGID"_s ? Guides.value(channel) : QString();
                                },
                                [this] { return DateText; }, [] { return kNow; }},
            &Window);
        Page->Init(u"D:\\FaceRec"_s, pictures);
        // Tests trigger New and Assign to open the person dialog the way the page's actions would.
        Page->BindActions(&New, &Assign, &Menu);
        Window.resize(360, 500);
        Page->resize(360, 500);
    }
    // Members are destroyed in reverse order, so Window outlives Menu, Assign and New. Deleting
    // Page here makes it go before the actions, the menu and DM it is bound to.
    ~TRig() { delete Page; }

    // The hit ids in the model's row order, read from the first column.
    QList<int> Ids() const
    {
        QList<int> ids;
        for (int r = 0; r < Page->uniqPersonsShot()->rowCount(); ++r)
            ids << Page->uniqPersonsShot()->record(r).value(0).toInt();
        return ids;
    }
    // Gives -1 for an id not listed; Text then reads an invalid index and returns an empty string.
    int RowOf(int id) const { return Ids().indexOf(id); }
    QString Text(int id, int column) const
    {
        return Page->uniqPersonsShot()->index(RowOf(id), column).data().toString();
    }
    // Only the first row is read, with NULL as an invalid QVariant so that it compares equal to
    // QVariant(). A query without rows gives an empty list.
    QVariantList Row(const QString &sql)
    {
        QSqlQuery q = DM.Query({sql, {}});
        QVariantList values;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QVariant() : q.value(i));
        return values;
    }

    TDMCommon DM;
    QString Channel = u"News 24"_s;
    QHash<QString, QString> Guides{{u"News 24"_s, u"1-1-2"_s}, {u"No Guide"_s, QString()}};
    QString DateText = u"2026/12/13 10:00:00"_s;
    QWidget Window;
    QAction New{u"New"_s};
    QAction Assign{u"Assigne Person"_s};
    QMenu Menu;
    TPersonsShotPage *Page = nullptr;
};

// Runs what the person dialog's operator does each time it is shown.
void AnswerDialog(TfPersonDefine *dialog, std::function<void(TfPersonDefine *)> answer)
{
    // Triggering the action does not return until the dialog closes, so the answer has to run from
    // a timer inside the dialog's own event loop. The poll checks every 20 ms until the dialog is
    // visible.
    auto *poll = new QTimer(dialog);
    QObject::connect(poll, &QTimer::timeout, dialog, [dialog, poll, answer] {
        if (!dialog->isVisible())
            return;
        // The timer goes before answer runs, so each AnswerDialog call answers the dialog only
        // once.
        poll->deleteLater();
        answer(dialog);
    });
    poll->start(20);
}
} // namespace

class TestPersonsShotPage : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;
    // Collects the text of every message the page raises, through the handler set in initTestCase.
    QStringList FMessages;
    int FRig = 0;
    // faces1.db, faces2.db and so on: each rig writes to its own file, so no test sees another
    // test's labels.
    QString NextDb() { return FDir.filePath(u"faces%1.db"_s.arg(++FRig)); }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        QDir(FDir.path()).mkpath(u"shots"_s);
        QDir(FDir.path()).mkpath(u"training"_s);
        QImage face(40, 60, QImage::Format_RGB32);
        face.fill(Qt::darkYellow);
        // The 40×60 picture is the one the aspect check measures; the training copy is Anna's.
        QVERIFY(face.save(FDir.filePath(u"shots/news24-0001.jpg"_s)));
        QVERIFY(face.save(FDir.filePath(u"training/anna-1.jpg"_s)));
        // Messages are recorded instead of being shown, so no box blocks the run and
        // channelWithoutGuideClosesTheGrid can read the warning.
        TMessages::SetHandler([this](TMessages::TKind, const QString &text) { FMessages << text; });
    }

    void gridListsTheDayOrTheSearchNewestFirst()
    {
        TRig rig(NextDb(), FDir.path());
        rig.Page->OpenPersonsShot();
        // Each section is visited in visual order and hidden ones are skipped, so only the four
        // shown captions are collected.
        QCOMPARE(rig.Ids(), (QList<int>{3, 2, 1})); // 5 is not recorded traffic, 4 is of the 12th
        QHeaderView *header = rig.Page->dbgPersonsShots->horizontalHeader();
        QStringList shown;
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            if (!header->isSectionHidden(logical))
                shown << rig.Page->uniqPersonsShot()->headerData(logical, Qt::Horizontal).toString();
        }
        QCOMPARE(shown, (QStringList{u"ID"_s, u"PersonName"_s, u"Start"_s, u"Len"_s}));
        QCOMPARE(rig.Text(1, TPersonsShotModel::colPersonName), u"Anna Berg"_s);
        QCOMPARE(rig.Text(1, TPersonsShotModel::colStart), u"2026/12/13 12:01:10"_s);
        QCOMPARE(rig.Text(1, TPersonsShotModel::colEnd), u"7"_s);
        QCOMPARE(rig.Text(2, TPersonsShotModel::colEnd), u"42"_s);

        // A search finds names on every day; a quote is part of the name.
        rig.Page->ePersonshotSearch->setText(u"O'Neil"_s);
        QCOMPARE(rig.Ids(), QList<int>{2});
        rig.Page->ePersonshotSearch->setText(u"anna"_s);
        QCOMPARE(rig.Ids(), (QList<int>{3, 1}));
        rig.Page->sbCearPersonShotFilter->click();
        QCOMPARE(rig.Page->ePersonshotSearch->text(), QString());
        QCOMPARE(rig.Ids(), (QList<int>{3, 2, 1}));
        // A different day, re-read through the DateText callback, shows only hit 4.
        rig.DateText = u"2026/12/12 23:59:59"_s;
        rig.Page->OpenPersonsShot();
        QCOMPARE(rig.Ids(), QList<int>{4});

        // The display calendar.
        SetShamsiMode(true);
        rig.DateText = u"1405/09/22 10:00:00"_s;
        rig.Page->OpenPersonsShot();
        // Start is read while Shamsi mode is still on, to catch the display text. The mode is
        // reset before the checks, so a failure cannot leave it on.
        const QString start = rig.Text(1, TPersonsShotModel::colStart);
        SetShamsiMode(false);
        QCOMPARE(rig.Ids(), (QList<int>{3, 2, 1}));
        QCOMPARE(start, u"1405/09/22 12:01:10"_s);
    }

    void gridShowsItsColumnsWhole_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("width");
        // Every look at two widths. 0 is replaced in the test by the page's minimumSizeHint width.
        for (const auto &[name, sheet] : Looks())
            for (int width : {0, 360}) // 0: the least the page asks for
                QTest::newRow(qPrintable(u"%1, %2"_s.arg(name, width ? u"%1 px"_s.arg(width) : u"least"_s)))
                    << sheet << width;
    }

    // In every look, at the least width the page asks for and wider: no horizontal scroll
    // bar, every caption whole, and the ID, Start and Len texts whole; the name takes the
    // room left.
    void gridShowsItsColumnsWhole()
    {
        QFETCH(QString, sheet);
        QFETCH(int, width);
        ApplyLook(sheet);
        // Restores the default look on every exit, including a failed check.
        const auto restore = qScopeGuard([] { ApplyLook(QString()); });
        TRig rig(NextDb(), FDir.path());
        if (width == 0)
            width = rig.Page->minimumSizeHint().width();
        rig.Window.resize(width, 500);
        rig.Page->resize(width, 500);
        rig.Window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.Window));
        rig.Page->OpenPersonsShot();
        // Lets the show and resize settle before the columns are measured.
        QCoreApplication::processEvents();
        SaveShot(rig.Page);
        QTableView *grid = rig.Page->dbgPersonsShots;
        QHeaderView *header = grid->horizontalHeader();
        QVERIFY(!grid->horizontalScrollBar()->isVisible());
        QVERIFY(rig.Page->uniqPersonsShot()->rowCount() > 0);
        for (int column : {int(TPersonsShotModel::colID), int(TPersonsShotModel::colPersonName),
                           int(TPersonsShotModel::colStart), int(TPersonsShotModel::colEnd)}) {
            const QString caption = rig.Page->uniqPersonsShot()->headerData(column, Qt::Horizontal).toString();
            // columnViewportPosition is -1 for a column out of view, so this checks that the
            // column lies wholly inside the viewport.
            const int left = grid->columnViewportPosition(column);
            QVERIFY2(left >= 0 && left + grid->columnWidth(column) <= grid->viewport()->width(),
                     qPrintable(caption + u" lies outside the grid"_s));
            QVERIFY2(header->sectionSizeHint(column) <= grid->columnWidth(column), qPrintable(caption));
            if (column == TPersonsShotModel::colPersonName)
                continue;
            for (int r = 0; r < rig.Page->uniqPersonsShot()->rowCount(); ++r) {
                const QString text = rig.Page->uniqPersonsShot()->index(r, column).data().toString();
                // Drawn 3 px in, up to 1 px before the cell's right edge.
                QVERIFY2(grid->fontMetrics().horizontalAdvance(text) + 4 <= grid->columnWidth(column),
                         qPrintable(u"%1 \"%2\" cut"_s.arg(caption, text)));
            }
        }
    }

    void channelWithoutGuideClosesTheGrid()
    {
        TRig rig(NextDb(), FDir.path());
        rig.Page->OpenPersonsShot();
        QCOMPARE(rig.Ids().size(), 3);
        FMessages.clear();
        rig.Channel = u"No Guide"_s;
        rig.Page->OpenPersonsShot();
        // The missing guide raises one message, empties the grid and leaves no current hit.
        QCOMPARE(FMessages, QStringList{u"PPGID is not valid!"_s});
        QCOMPARE(rig.Ids(), QList<int>{});
        QVERIFY(!rig.Page->CurrentHit());
    }

    void pictureOfTheRowWhereTheSelectionStops()
    {
        TRig rig(NextDb(), FDir.path());
        // Only hit 1 gets an address that resolves to a real file under FDir.
        rig.DM.ExecSql({u"update FaceRecognitionHistory set ImgAddress=? where ID=1"_s,
                        {u"D:/FaceRec/shots/news24-0001.jpg"_s}});
        rig.Page->show();
        // The spy is attached before opening, so the picture of the first selected row is counted.
        QSignalSpy shown(rig.Page, &TPersonsShotPage::pictureShown);
        rig.Page->OpenPersonsShot();
        // Opening selects hit 3, the newest. After the delay it shows an empty path and the
        // fallback picture.
        QTRY_COMPARE(shown.count(), 1);
        QCOMPARE(shown.takeFirst().at(0).toString(), QString()); // hit 3 has no picture file
        QVERIFY(!rig.Page->imgPersonsShot->pixmap().isNull()); // "UnKnown.png"

        // Through every row at once: one picture, of the row where the selection stopped.
        for (int row : {1, 2, 1, 0, 1, 2})
            rig.Page->dbgPersonsShots->setCurrentIndex(rig.Page->uniqPersonsShot()->index(row, 0));
        QTRY_COMPARE(shown.count(), 1);
        QCOMPARE(shown.takeFirst().at(0).toString(), FDir.filePath(u"shots/news24-0001.jpg"_s));
        const QPixmap picture = rig.Page->imgPersonsShot->pixmap();
        QVERIFY(!picture.isNull());
        // Proportions kept (40 x 60), to the pixel.
        QVERIFY2(qAbs(picture.width() * 60 - picture.height() * 40) <= 60,
                 qPrintable(u"%1x%2"_s.arg(picture.width()).arg(picture.height())));
    }

    void doubleClickAsksToPlayTheHitsMoment()
    {
        TRig rig(NextDb(), FDir.path());
        rig.Window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.Window));
        rig.Page->OpenPersonsShot();
        QSignalSpy play(rig.Page, &TPersonsShotPage::playRequested);
        QTableView *grid = rig.Page->dbgPersonsShots;
        const QRect cell = grid->visualRect(rig.Page->uniqPersonsShot()->index(rig.RowOf(2), 0));
        // The single click selects hit 2's row before the double click on the same cell.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(play.count(), 1);
        QCOMPARE(play.at(0).at(0).toString(), u"News 24"_s);
        // playRequested carries the channel name from the rig and the hit's moment as the seed
        // holds it.
        QCOMPARE(play.at(0).at(1).toDateTime(), QDateTime(QDate(2026, 12, 13), QTime(12, 5, 0)));
    }

    void personDialogFiltersAddsAndShowsTraining()
    {
        TRig rig(NextDb(), FDir.path());
        // The same training file, given in another case and with backslashes, so that it is found
        // only after the prefix swap.
        rig.DM.ExecSql({u"update TrainingImages set imgName=? where personId=1"_s,
                        {u"d:\\facerec\\training\\anna-1.jpg"_s}});
        TfPersonDefine *dialog = rig.Page->fPersonDefine();
        // Init makes the dialog read its list again, so it picks up the updated imgName.
        dialog->Init(u"D:\\FaceRec"_s, FDir.path()); // the list is read again
        struct TCase {
            QString Name;
            int Rows;
            bool Add;
        };
        // Each name typed filters the list. Add is enabled only when no person matches, as for
        // "Zed".
        for (const TCase &c : {TCase{QString(), 4, false}, TCase{u"Ann"_s, 1, false},
                               TCase{u"a_i"_s, 2, false}, TCase{u"Zed"_s, 0, true}}) {
            dialog->eName->setText(c.Name);
            QCOMPARE(dialog->DBGrid1->model()->rowCount(), c.Rows);
            QCOMPARE(dialog->badd->isEnabled(), c.Add);
        }
        // Up and Down in the name box walk the list.
        dialog->eName->setText(u"a"_s);
        QCOMPARE(dialog->SelectedPersonName(), u"Anna Berg"_s);
        QVERIFY(!dialog->Image1->pixmap().isNull()); // Anna's training picture
        QTest::keyClick(dialog->eName, Qt::Key_Down);
        QCOMPARE(dialog->SelectedPersonName(), u"Ali Rezaei"_s);
        // Without a training file the picture is cleared, not replaced by the fallback.
        QVERIFY(dialog->Image1->pixmap().isNull()); // his picture is not there
        QTest::keyClick(dialog->eName, Qt::Key_Up);
        QTest::keyClick(dialog->eName, Qt::Key_Up);
        QCOMPARE(dialog->SelectedPersonName(), u"Anna Berg"_s);

        dialog->eName->setText(u"Zed Quill"_s);
        // Four persons exist, so the new one gets id 5 and is selected. Add turns off because the
        // name now matches.
        dialog->badd->click();
        QCOMPARE(dialog->SelectedPersonID(), 5);
        QCOMPARE(dialog->SelectedPersonName(), u"Zed Quill"_s);
        QVERIFY(!dialog->badd->isEnabled());

        // The first person of an empty table is number 1.
        rig.DM.ExecSql({u"delete from person"_s, {}});
        dialog->eName->setText(u"First One"_s);
        QVERIFY(dialog->badd->isEnabled());
        dialog->badd->click();
        QCOMPARE(dialog->SelectedPersonID(), 1);
    }

    void labellingWritesTheRowsOrNothing()
    {
        TRig rig(NextDb(), FDir.path());
        rig.Page->show();
        rig.Page->OpenPersonsShot();
        rig.Page->dbgPersonsShots->setCurrentIndex(rig.Page->uniqPersonsShot()->index(rig.RowOf(2), 0));
        TfPersonDefine *dialog = rig.Page->fPersonDefine();
        // Counts LabeledFaces rows; labelling must write one row or none.
        const auto labels = [&] { return rig.Row(u"select count(*) from LabeledFaces"_s).value(0).toInt(); };

        // Cancel changes nothing.
        AnswerDialog(dialog, [](TfPersonDefine *d) {
            d->eName->setText(u"Mina"_s);
            d->Buttons->button(QDialogButtonBox::Cancel)->click();
        });
        rig.Assign.trigger();
        // Cancel writes no label and leaves hit 2 unlabelled, with its recognised name.
        QCOMPARE(labels(), 0);
        QCOMPARE(rig.Row(u"select isLabeled, personName from FaceRecognitionHistory where ID=2"_s),
                 (QVariantList{0, u"Kevin O'Neil"_s}));

        // Assign: the pickers start at now; the label applies from the moment set there.
        AnswerDialog(dialog, [](TfPersonDefine *d) {
            QCOMPARE(d->dtpDate->date(), kNow.date());
            QCOMPARE(d->dtpTime->time(), kNow.time());
            d->eName->setText(u"Mina"_s);
            // A time of 00:00 makes the condition the date alone, following ConditionDateTime's
            // midnight rule. The label keeps the hit's imageID and has no imagePath; the hit
            // becomes labelled, with score 1.0.
            d->dtpTime->setTime(QTime(0, 0));
            d->Buttons->button(QDialogButtonBox::Ok)->click();
        });
        rig.Assign.trigger();
        QCOMPARE(rig.Row(u"select imageID, personID, imagePath, condition from LabeledFaces"_s),
                 (QVariantList{2, 4, QVariant(), u"dateTime>'2026/12/13'"_s}));
        QCOMPARE(rig.Row(u"select isLabeled, personId, recognitionScore, PersonName from FaceRecognitionHistory where ID=2"_s),
                 (QVariantList{1, 4, 1.0, u"Mina Karimi"_s}));
        // Read again, on the same hit.
        QCOMPARE(rig.Page->CurrentHit()->ID, 2);
        QCOMPARE(rig.Text(2, TPersonsShotModel::colPersonName), u"Mina Karimi"_s);

        // New: a person added in the dialog, learnt from the hit's picture.
        AnswerDialog(dialog, [](TfPersonDefine *d) {
            d->eName->setText(u"Sam O'Hara"_s);
            d->badd->click();
            d->dtpTime->setTime(QTime(8, 15, 30));
            d->Buttons->button(QDialogButtonBox::Ok)->click();
        });
        rig.New.trigger();
        QCOMPARE(rig.Row(u"select imageID, personID, imagePath, condition from LabeledFaces where ID=2"_s),
                 (QVariantList{QVariant(), 5, u"faces/shots/news24-0002.jpg"_s,
                               u"dateTime>'2026/12/13 08:15:30'"_s}));
        QCOMPARE(rig.Row(u"select personName from person where personId=5"_s),
                 QVariantList{u"Sam O'Hara"_s});
        QCOMPARE(rig.Text(2, TPersonsShotModel::colPersonName), u"Sam O'Hara"_s);
        // Two labels in all: one from Assign and one from New. Cancel added none.
        QCOMPARE(labels(), 2);
    }

    // Whatever had the focus last time (here OK, clicked), the dialog opens ready for a
    // name: a space typed goes into the name box and labels nothing.
    // The recogniser and the guide feeder write to the same SQLite file while the operator
    // looks at a day of hits: the grid must not keep a statement open on it.
    void aLongDayOfHitsLeavesTheDatabaseWritable()
    {
        const QString file = NextDb();
        TRig rig(file, FDir.path());
        // 400 more hits on the same day, one second apart from 13:00:00; for example, i = 61 gives
        // "13:01:01".
        for (int i = 0; i < 400; ++i)
            rig.DM.ExecSql({u"INSERT INTO FaceRecognitionHistory (EPGID, startDateTime, endDateTime, Datetime, "
                            "ImgAddress, PersonName, isRecordedTraffic) VALUES ('1-1-2', ?, ?, ?, 'x.jpg', "
                            "'Crowd', 1)"_s,
                            {u"2026-12-13 13:%1:%2"_s.arg(i / 60, 2, 10, QChar(u'0')).arg(i % 60, 2, 10, QChar(u'0')),
                             u"2026-12-13 14:00:00"_s, u"2026-12-13 13:00:00"_s}});
        rig.Page->OpenPersonsShot();
        QCOMPARE(rig.Page->uniqPersonsShot()->rowCount() >= 255, true);

        // A second connection to the same file with a 200 ms busy time-out. If the page still held
        // a statement on the file, the insert below would give up as busy.
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"recogniser"_s);
        other.setDatabaseName(file);
        other.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=200"_s);
        QVERIFY(other.open());
        {
            QSqlQuery write(other);
            QVERIFY2(write.exec(u"INSERT INTO person (personName) VALUES ('Written meanwhile')"_s),
                     qPrintable(write.lastError().text()));
        }
        other.close();
        // Drops the last handle to the connection before its name is removed.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"recogniser"_s);
        // The 3 seeded hits plus the 400 inserted.
        QCOMPARE(rig.Ids().size(), 403);
    }

    void personDialogOpensOnTheName()
    {
        TRig rig(NextDb(), FDir.path());
        rig.Window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.Window));
        rig.Page->OpenPersonsShot();
        rig.Page->dbgPersonsShots->setCurrentIndex(rig.Page->uniqPersonsShot()->index(rig.RowOf(2), 0));
        TfPersonDefine *dialog = rig.Page->fPersonDefine();
        const auto labels = [&] { return rig.Row(u"select count(*) from LabeledFaces"_s).value(0).toInt(); };

        // The first round clicks OK, so the second round opens with OK having had the focus last
        // time. The third round follows a Cancel.
        for (const bool clickOk : {true, false, true}) {
            QString typed;
            bool open = false;
            AnswerDialog(dialog, [&](TfPersonDefine *d) {
                // The space is sent to whatever widget has the focus in the dialog. Had OK kept
                // the focus, the space would click it and close the dialog.
                QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == d);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
                // Gives the key press time to act before the dialog's state is read.
                QTest::qWait(20);
                open = d->isVisible();
                typed = d->eName->text();
                if (!open)
                    return;
                if (clickOk) { // the operator's own choice, with the mouse
                    d->eName->setText(u"Mina"_s);
                    QPushButton *ok = d->Buttons->button(QDialogButtonBox::Ok);
                    QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
                } else {
                    d->Buttons->button(QDialogButtonBox::Cancel)->click();
                }
            });
            const int before = labels();
            rig.Assign.trigger();
            QVERIFY2(open, "a space closed the dialog");
            QVERIFY2(typed.endsWith(u' '), qPrintable(typed));
            // Only the rounds ending with OK add a label; the space itself adds none.
            QCOMPARE(labels(), before + (clickOk ? 1 : 0));
        }
    }
};

QTEST_MAIN(TestPersonsShotPage)
#include "tst_personsshotpage.moc"
