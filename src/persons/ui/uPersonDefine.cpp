/*
 * The person dialog: a name field filters a list of persons, the list's current row picks the
 * training picture and decides whether OK and Add can be pressed, and DoActive runs the dialog
 * modally and hands back the chosen person and the pickers' moment. Every change to the name text
 * queries the list again, and every change of current row reloads the picture and the buttons. Add
 * only inserts a name that the filter finds no row for, then selects the new person. Init sets up
 * the picture source and fills the list before the dialog is first shown.
 */
#include "uPersonDefine.h"
#include "DateFunc.h"
#include "UDMCommon.h"
#include "UNamed.h"

#include <QCalendar>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

TfPersonDefine::TfPersonDefine(TDMCommon &dm, TNow now, QWidget *parent)
    : QDialog(parent)
    , FDM(dm)
    , FNow(std::move(now))
    , FLabels(dm)
    , uniqPersons(new QSqlQueryModel(this))
{
    setObjectName(u"fPersonDefine"_s);
    setWindowTitle(u"Persons"_s);
    resize(420, 420);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(u"Name : "_s, this));
    eName = Named(new QLineEdit(this), u"eName"_s);
    // Lets Up and Down in the name field move the grid's row, so the operator can type and pick
    // without leaving the field.
    eName->installEventFilter(this);
    top->addWidget(eName, 1);
    badd = Named(new QPushButton(u"Add"_s, this), u"badd"_s);
    badd->setEnabled(false);
    // The button does not become the default when it gets the focus, so Enter cannot press Add by
    // that route.
    badd->setAutoDefault(false);
    top->addWidget(badd);

    DBGrid1 = Named(new QTableView(this), u"DBGrid1"_s);
    DBGrid1->setModel(uniqPersons);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    // The grid keeps its selection model across new queries.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfPersonDefine::uniqPersonsAfterScroll);

    Image1 = Named(new QLabel(this), u"Image1"_s);
    Image1->setFixedSize(140, 140);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFrameShape(QFrame::StyledPanel);
    bbBrowse = Named(new QPushButton(u"Browse"_s, this), u"bbBrowse"_s);
    bbBrowse->setAutoDefault(false);
    auto *pictureColumn = new QVBoxLayout;
    pictureColumn->addWidget(Image1);
    pictureColumn->addWidget(bbBrowse);
    pictureColumn->addStretch(1);
    auto *middle = new QHBoxLayout;
    middle->addWidget(DBGrid1, 1);
    middle->addLayout(pictureColumn);

    auto *history = Named(new QGroupBox(u"Update history"_s, this), u"gbUpdateHistory"_s);
    auto *historyRow = new QHBoxLayout(history);
    historyRow->addWidget(new QLabel(u"from time : "_s, history));
    dtpDate = Named(new QDateEdit(history), u"dtpDate"_s);
    dtpDate->setCalendarPopup(true);
    dtpTime = Named(new QTimeEdit(history), u"dtpTime"_s);
    dtpTime->setDisplayFormat(u"HH:mm:ss"_s);
    historyRow->addWidget(dtpDate);
    historyRow->addWidget(dtpTime);
    historyRow->addStretch(1);

    Buttons = Named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this),
                    u"Buttons"_s);
    auto *column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addLayout(middle, 1);
    column->addWidget(history);
    column->addWidget(Buttons);

    connect(eName, &QLineEdit::textChanged, this, &TfPersonDefine::eNameChange);
    connect(badd, &QPushButton::clicked, this, &TfPersonDefine::baddClick);
    connect(bbBrowse, &QPushButton::clicked, this, &TfPersonDefine::bbBrowseClick);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Accepts only when a row is current, so a double click on empty space below the rows does
    // nothing.
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] {
        if (SelectedPersonID() >= 0)
            accept();
    });
}

void TfPersonDefine::Init(const QString &FSnapShotsSource, const QString &FSnapShotsDestination)
{
    FPictures.Init(FSnapShotsSource, FSnapShotsDestination);
    OpenPersons(QString());
}

void TfPersonDefine::OpenPersons(const QString &name)
{
    const TStatements &s = FDM.statements();
    // An empty name lists every person; any other text goes through the filtered statement.
    uniqPersons->setQuery(FDM.Query(name.isEmpty() ? s.Persons() : s.PersonsLike(name)));
    while (uniqPersons->canFetchMore())
        uniqPersons->fetchMore(); // the list is short, and "Add" needs to know it is empty
    // Column 0 holds the person id used by SelectPerson and SelectedPersonID, so it stays in the
    // model but is hidden; column 1 is the name.
    uniqPersons->setHeaderData(1, Qt::Horizontal, u"personName"_s);
    DBGrid1->setColumnHidden(0, true);
    if (uniqPersons->rowCount() > 0)
        DBGrid1->setCurrentIndex(uniqPersons->index(0, 1));
    else
        uniqPersonsAfterScroll();
    UpdateButtons();
}

void TfPersonDefine::UpdateButtons()
{
    // Add is enabled only when the filter finds nobody and the name is not empty: typing a name
    // that matches any row disables it.
    badd->setEnabled(uniqPersons->rowCount() == 0 && !eName->text().isEmpty());
    // OK names a person: without a row there is nobody to name.
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(SelectedPersonID() >= 0);
}

void TfPersonDefine::eNameChange()
{
    OpenPersons(eName->text());
}

void TfPersonDefine::baddClick()
{
    const QString name = eName->text();
    // Queries again right before inserting, so a name that now matches a row is never added twice.
    OpenPersons(name);
    if (uniqPersons->rowCount() > 0)
        return;
    const int id = FLabels.AddPerson(name);
    // Queries again so the new row is in the model, then moves to it by id; a negative id from
    // AddPerson leaves the first row current.
    OpenPersons(name);
    if (id >= 0)
        SelectPerson(id);
}

void TfPersonDefine::SelectPerson(int personId)
{
    // Scans the rows already fetched; an id that is not among them leaves the current row as it
    // was.
    for (int row = 0; row < uniqPersons->rowCount(); ++row) {
        if (uniqPersons->record(row).value(0).toInt() == personId) {
            DBGrid1->setCurrentIndex(uniqPersons->index(row, 1));
            return;
        }
    }
}

int TfPersonDefine::SelectedPersonID() const
{
    const QModelIndex current = DBGrid1->currentIndex();
    if (!current.isValid())
        return -1;
    return uniqPersons->record(current.row()).value(0).toInt();
}

QString TfPersonDefine::SelectedPersonName() const
{
    const QModelIndex current = DBGrid1->currentIndex();
    if (!current.isValid())
        return {};
    return uniqPersons->record(current.row()).value(1).toString();
}

void TfPersonDefine::ShowPicture(const QImage &image)
{
    if (image.isNull()) {
        Image1->clear();
        return;
    }
    // Fits the image into the label keeping its shape: a 640×480 picture in the 140×140 label
    // becomes 140×105.
    Image1->setPixmap(QPixmap::fromImage(
        image.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfPersonDefine::uniqPersonsAfterScroll()
{
    // Cleared first, so a person without a training image shows a blank picture rather than the
    // previous person's.
    Image1->clear();
    const int id = SelectedPersonID();
    if (id >= 0) {
        const QString imgName = FLabels.TrainingImage(id);
        if (!imgName.isEmpty())
            ShowPicture(FPictures.Load(imgName));
    }
    UpdateButtons();
}

void TfPersonDefine::bbBrowseClick()
{
    QStringList patterns;
    // Builds the filter from every format the image reader supports, for example "*.png *.jpg".
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << u"*."_s + QString::fromLatin1(format);
    const QString file = QFileDialog::getOpenFileName(
        this, u"Browse"_s, QString(), u"Pictures (%1)"_s.arg(patterns.join(u' ')));
    if (file.isEmpty())
        return;
    QImageReader reader(file);
    // Applies the orientation stored in the file; the picture read here goes only to the label.
    reader.setAutoTransform(true);
    ShowPicture(reader.read());
}

bool TfPersonDefine::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == eName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            const int rows = uniqPersons->rowCount();
            if (rows > 0) {
                const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : -1;
                // Steps one row and stays in range: with no current row (-1), Down gives 0 and Up
                // clamps -2 to 0; on the last row Down stays there.
                const int next = std::clamp(row + (key == Qt::Key_Up ? -1 : 1), 0, rows - 1);
                DBGrid1->setCurrentIndex(uniqPersons->index(next, 1));
            }
            // The key is swallowed even when the list is empty, so Up and Down never reach the
            // line edit.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int TfPersonDefine::DoActive(QString &personName, QDateTime &UpdateHistory, bool NewPerson)
{
    Q_UNUSED(NewPerson);
    // Without a clock from the main window the system time is used.
    const QDateTime now = FNow ? FNow() : QDateTime::currentDateTime();
    // The date picker shows the operator's calendar; its value stays a Gregorian date.
    dtpDate->setCalendar(ShamsiMode() ? QCalendar(QCalendar::System::Jalali) : QCalendar());
    dtpDate->setDisplayFormat(u"yyyy/MM/dd"_s);
    dtpDate->setDate(now.date());
    // Drops the milliseconds so the picker holds whole seconds.
    dtpTime->setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    UpdateButtons();
    // Ready for a name, whatever had the focus last time: a key meant for the name must
    // never press OK.
    eName->setFocus(Qt::OtherFocusReason);
    eName->selectAll();
    const int result = exec();
    // Filled in whether or not the dialog was accepted.
    UpdateHistory = QDateTime(dtpDate->date(), dtpTime->time());
    if (result != QDialog::Accepted)
        return -1;
    const int id = SelectedPersonID();
    // OK is disabled without a row, but an accepted dialog is still checked for a current person
    // before an id is returned.
    if (id < 0)
        return -1;
    personName = SelectedPersonName();
    return id;
}
