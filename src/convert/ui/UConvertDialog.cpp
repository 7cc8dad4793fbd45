/*
 * The Extract dialog has two pages. The Local page builds one converter job from a start time,
 * duration, format, bit rate, size and stream mapping; the Server page creates timers through the
 * status object given to SetSvdrStatus. DoActive is the entry point: Prepare fills the widgets
 * from the caller's selection and rights, exec shows the dialog modally, and Accept reads the
 * widgets back into a TConverterParams and queues it on FQueue. done saves the bit rate and
 * duration to the user store on every close, and the constructor reads them back. Key releases
 * from every child pass through eventFilter to FormKeyUp.
 */
#include "UConvertDialog.h"
#include "UNamed.h"
#include "Common.h"
#include "UDateEntry.h"
#include "DateFunc.h"
#include "UConverterParams.h"
#include "UConverterQueue.h"
#include "UFormatOptions.h"
#include "UMessages.h"
#include "UPathLabel.h"
#include "ULoudnessRangePanel.h"
#include "URegistry.h"
#include "uSVDRStatus.h"
#include "uServerTimer.h"

#include <QDir>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// The folder part of a path with its trailing delimiter; empty when there is none.
QString ExtractFilePath(const QString &fileName)
{
    // Both separators count, so folders in either style keep their trailing delimiter; a bare name
    // gives an empty folder.
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    return slash < 0 ? QString() : fileName.left(slash + 1);
}

QDate ReadProgramDate(const QString &text)
{
    // The pattern is yyyy, MM and dd joined by the program's separator; text in another order or
    // with another separator gives an invalid date.
    const QString sep(DateSeparator());
    return QDate::fromString(text, u"yyyy"_s + sep + u"MM"_s + sep + u"dd"_s);
}

// The weekly day list: three columns on a fixed grid, its size set from its items, no
// scroll bars. A wrapping list otherwise lays its items out again whenever a scroll bar
// comes or goes, and the day under the mouse changes between two clicks.
class TWeekList : public QListWidget {
public:
    // The column count in FixGrid is derived from this value: seven days in three rows need three
    // columns.
    static constexpr int Rows = 3;
    using QListWidget::QListWidget;

    void FixGrid()
    {
        QSize cell(0, 0);
        for (int i = 0; i < count(); ++i)
            cell = cell.expandedTo(sizeHintForIndex(model()->index(i, 0)));
        // The cell is the largest item hint plus a margin, so each day fits a single grid cell.
        cell += QSize(12, 2);
        // This is a ceiling division: 7 items over 3 rows gives (7 + 2) / 3 = 3 columns.
        const int columns = (count() + Rows - 1) / Rows;
        setGridSize(cell);
        // One pixel to spare: a row that ends exactly at the edge wraps to the next column.
        const int frame = 2 * frameWidth() + 1;
        setFixedSize(columns * cell.width() + frame, Rows * cell.height() + frame);
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QListWidget::changeEvent(event);
        // Item hints depend on the font and the style, so the grid and the fixed size are
        // recomputed when either changes.
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
            FixGrid();
    }
};

QLineEdit *MaskEdit(const QString &name, const QString &mask, QWidget *parent)
{
    auto *edit = Named(new QLineEdit(parent), name);
    edit->setInputMask(mask);
    // With no text, the display shows the mask's literals and its '_' blanks, so the widest text
    // is the fully filled-in field.
    QString widest = edit->displayText();
    widest.replace(u'_', u'0'); // the blanks as digits
    edit->setMinimumWidth(WholeTextWidth(edit, widest));
    return edit;
}

// Wide enough for the longest item in the current style: the style's frame and arrow are
// measured on the box, the text with the font's metrics.
void FitComboToItems(QComboBox *box)
{
    box->ensurePolished();
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.frame = box->hasFrame();
    // A wide dummy rectangle lets the frame-and-arrow width be read off as the rectangle width
    // minus the field width.
    option.rect = QRect(0, 0, 1000, box->sizeHint().height());
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                     QStyle::SC_ComboBoxEditField, box);
    // Some styles draw the text a pixel in from either side of the field.
    box->setMinimumWidth(widest + option.rect.width() - field.width() + 2);
}

} // namespace

TfConvertDialog::TfConvertDialog(TUserStore &store, TConverterQueue &queue, QWidget *mainWindow,
                                 QWidget *parent)
    : QDialog(parent)
    , FStore(store)
    , FQueue(queue)
    , FMainWindow(mainWindow)
{
    setObjectName(u"fConvertDialog"_s);
    setWindowTitle(u"Extract"_s);
    setWindowFlag(Qt::Tool);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(u"PageControl1"_s);

    // Page "Local". Masks: "0" optional digit, "9" required digit (the reverse of the
    // original form's notation), "_" the blank.
    tsLocal = new QWidget(PageControl1);
    tsLocal->setObjectName(u"tsLocal"_s);
    mestarttime = MaskEdit(u"mestarttime"_s, u"0000/00/99 99:99:99;_"_s, tsLocal);
    // Minutes take one to three digits, the last of them required, and seconds take two, which
    // matches DurationText's "005:00".
    meDuration = MaskEdit(u"meDuration"_s, u"009:99;_"_s, tsLocal);
    lFileName = new TPathLabel(tsLocal);
    lFileName->setObjectName(u"lFileName"_s);
    lFileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    BitBtn3 = new QPushButton(u"---"_s, tsLocal);
    BitBtn3->setObjectName(u"BitBtn3"_s);
    BitBtn3->setAutoDefault(false);

    gpFormat = new QWidget(tsLocal);
    gpFormat->setObjectName(u"gpFormat"_s);
    FormatGroup = new QButtonGroup(this);
    // Once a button is checked, exactly one stays checked, so checkedId gives the single selected
    // format.
    FormatGroup->setExclusive(true);
    auto *formatGrid = new QGridLayout(gpFormat);
    formatGrid->setContentsMargins(0, 0, 0, 0);
    const struct {
        QToolButton **Button;
        const char16_t *Name;
        const char16_t *Caption;
    } formats[] = {
        {&sbAsSource, u"sbAsSource", u"As source\n.ts"},
        {&sbMpeg2, u"sbMpeg2", u"Mpeg2\n.mpg"},
        {&sbx264_mpg, u"sbx264_mpg", u"libx264\n.mpg"},
        {&sbx264_mp4, u"sbx264_mp4", u"libx264\n.mp4"},
        {&sbn264, u"sbn264", u"n264\n.mp4"},
        {&sbmp3, u"sbmp3", u"Audio only\n.mp3"},
    };
    int id = 0;
    for (const auto &f : formats) {
        auto *button = new QToolButton(gpFormat);
        button->setObjectName(QString::fromUtf16(f.Name));
        button->setText(QString::fromUtf16(f.Caption));
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setMinimumHeight(36);
        // A button's id is its position in formats[], and FormatExtension, FormatOptions and
        // PressFormat take that id as the format index; the table order must follow theirs.
        FormatGroup->addButton(button, id);
        // The buttons form two rows of three: id 4 goes to row 1, column 1.
        formatGrid->addWidget(button, id / 3, id % 3);
        *f.Button = button;
        ++id;
    }
    // Format 0 is checked from the start, so FormatIndex does not return -1 before Prepare.
    sbAsSource->setChecked(true);

    cbHiRes = NamedCheckBox(u"cbHiRes"_s, u"High Res"_s, tsLocal);
    cbmapping0 = NamedCheckBox(u"cbmapping0"_s, u"Stream 0"_s, tsLocal);
    cbmapping1 = NamedCheckBox(u"cbmapping1"_s, u"Stream 1"_s, tsLocal);
    cbmapping2 = NamedCheckBox(u"cbmapping2"_s, u"Stream 2"_s, tsLocal);
    eBitrate = new QLineEdit(u"2000"_s, tsLocal);
    eBitrate->setObjectName(u"eBitrate"_s);
    cbSize = new QComboBox(tsLocal);
    cbSize->setObjectName(u"cbSize"_s);
    cbSize->addItems({u"full size"_s, u"1/2"_s, u"1/4"_s});
    // The box starts disabled to match As source; sbAsSourceClick enables it for the formats that
    // re-encode video.
    cbSize->setEnabled(false);
    // The width is fitted after the items are added, since it is measured from their texts.
    FitComboToItems(cbSize);

    auto *local = new QGridLayout(tsLocal);
    local->addWidget(new QLabel(u"Start time"_s, tsLocal), 0, 0);
    local->addWidget(mestarttime, 0, 1);
    local->addWidget(new QLabel(u"Duration"_s, tsLocal), 0, 2);
    local->addWidget(meDuration, 0, 3);
    local->addWidget(new QLabel(u"Destination : "_s, tsLocal), 1, 0);
    local->addWidget(lFileName, 1, 1, 1, 2);
    local->addWidget(BitBtn3, 1, 3);
    local->addWidget(gpFormat, 2, 0, 1, 3);
    auto *mapping = new QGroupBox(u"Mapping"_s, tsLocal);
    auto *mappingLayout = new QVBoxLayout(mapping);
    mappingLayout->addWidget(cbmapping0);
    mappingLayout->addWidget(cbmapping1);
    mappingLayout->addWidget(cbmapping2);
    local->addWidget(mapping, 2, 3);
    auto *rateRow = new QHBoxLayout;
    rateRow->addWidget(cbHiRes);
    rateRow->addWidget(new QLabel(u"BitRate :"_s, tsLocal));
    rateRow->addWidget(eBitrate);
    rateRow->addWidget(new QLabel(u"kbps"_s, tsLocal));
    rateRow->addWidget(new QLabel(u"Size"_s, tsLocal));
    rateRow->addWidget(cbSize);
    local->addLayout(rateRow, 3, 0, 1, 4);
    LoudnessRange = new TLoudnessRangePanel(tsLocal);
    LoudnessRange->setObjectName(u"LoudnessRange"_s);
    local->addWidget(LoudnessRange, 4, 0, 1, 4);
    // Closing the dialog in any way cancels a loudness measurement that is still running.
    connect(this, &QDialog::finished, LoudnessRange, &TLoudnessRangePanel::Cancel);
    PageControl1->addTab(tsLocal, u"Local"_s);

    // Page "Server".
    tsServer = new QWidget(PageControl1);
    tsServer->setObjectName(u"tsServer"_s);
    pcServer = new QTabWidget(tsServer);
    pcServer->setObjectName(u"pcServer"_s);
    auto *oneTime = new QWidget(pcServer);
    meDateOneTime = MaskEdit(u"meDateOneTime"_s, u"0000/00/99;_"_s, oneTime);
    auto *oneTimeLayout = new QHBoxLayout(oneTime);
    oneTimeLayout->addWidget(new QLabel(u"Date"_s, oneTime));
    oneTimeLayout->addWidget(meDateOneTime);
    pcServer->addTab(oneTime, u"OneTime"_s);
    auto *daily = new QWidget(pcServer);
    (new QHBoxLayout(daily))->addWidget(new QLabel(u"Every Day"_s, daily));
    pcServer->addTab(daily, u"Daily"_s);
    auto *weekly = new QWidget(pcServer);
    auto *week = new TWeekList(weekly);
    cbWeek = week;
    cbWeek->setObjectName(u"cbWeek"_s);
    cbWeek->setFlow(QListView::TopToBottom);
    cbWeek->setWrapping(true);
    cbWeek->setMovement(QListView::Static);
    cbWeek->setResizeMode(QListView::Fixed);
    cbWeek->setUniformItemSizes(true);
    cbWeek->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cbWeek->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The week starts on Saturday; BitBtn1Click's week list follows this item order.
    for (const QString &day : {u"Saturday"_s, u"Sunday"_s, u"Monday"_s, u"Tuesday"_s,
                               u"Wednesday"_s, u"Thursday"_s, u"Friday"_s}) {
        auto *item = new QListWidgetItem(day, cbWeek);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // FixGrid runs after the items exist, because the grid size comes from their hints.
    week->FixGrid();
    // A click on the day's name ticks it too; a click on the box has ticked it already.
    connect(cbWeek, &QListWidget::itemPressed, this, [this](QListWidgetItem *item) {
        // The state at press time is stored on the list so that the click handler can tell whether
        // the check box already toggled the item.
        cbWeek->setProperty("pressedState", item->checkState());
    });
    connect(cbWeek, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // An unchanged state means the click landed on the text, so it is toggled here. A state
        // the box already changed is left alone, which avoids a double toggle.
        if (item->checkState() == cbWeek->property("pressedState").value<Qt::CheckState>())
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    auto *weeklyLayout = new QHBoxLayout(weekly);
    weeklyLayout->addWidget(cbWeek);
    weeklyLayout->addStretch(1);
    pcServer->addTab(weekly, u"Weekly"_s);
    meAutoStart = MaskEdit(u"meAutoStart"_s, u"09:99;_"_s, tsServer);
    meAutoEnd = MaskEdit(u"meAutoEnd"_s, u"09:99;_"_s, tsServer);
    meMarginStart = MaskEdit(u"meMarginStart"_s, u"09;_"_s, tsServer);
    // Both margins start at zero minutes.
    meMarginStart->setText(u"00"_s);
    meMarginStop = MaskEdit(u"meMarginStop"_s, u"09;_"_s, tsServer);
    meMarginStop->setText(u"00"_s);
    sbSVDRStatus = new QPushButton(u"&Check timers"_s, tsServer);
    sbSVDRStatus->setObjectName(u"sbSVDRStatus"_s);
    sbSVDRStatus->setAutoDefault(false);
    BitBtn1 = new QPushButton(u"OK"_s, tsServer);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn1->setAutoDefault(false);
    auto *server = new QGridLayout(tsServer);
    server->addWidget(pcServer, 0, 0, 1, 4);
    server->addWidget(new QLabel(u"Start time"_s, tsServer), 1, 0);
    server->addWidget(meAutoStart, 1, 1);
    server->addWidget(new QLabel(u"End time"_s, tsServer), 1, 2);
    server->addWidget(meAutoEnd, 1, 3);
    server->addWidget(new QLabel(u"Start Margin"_s, tsServer), 2, 0);
    server->addWidget(meMarginStart, 2, 1);
    server->addWidget(new QLabel(u"Stop Margin"_s, tsServer), 2, 2);
    server->addWidget(meMarginStop, 2, 3);
    server->addWidget(sbSVDRStatus, 3, 0, 1, 2);
    server->addWidget(BitBtn1, 3, 2, 1, 2);
    PageControl1->addTab(tsServer, u"Server"_s);

    EMedia = new QLineEdit(this);
    EMedia->setObjectName(u"EMedia"_s);
    EMedia->setReadOnly(true);
    bbOk = new QPushButton(u"OK"_s, this);
    bbOk->setObjectName(u"bbOk"_s);
    bbOk->setDefault(true);
    bbcancel = new QPushButton(u"Cancel"_s, this);
    bbcancel->setObjectName(u"bbcancel"_s);
    bbcancel->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    auto *source = new QHBoxLayout;
    source->addWidget(new QLabel(u"Source : "_s, this));
    source->addWidget(EMedia);
    layout->addLayout(source);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbOk);
    buttons->addWidget(bbcancel);
    layout->addLayout(buttons);

    // idClicked carries the id, but the handler ignores it and reads FormatIndex instead.
    connect(FormatGroup, &QButtonGroup::idClicked, this, &TfConvertDialog::sbAsSourceClick);
    connect(BitBtn3, &QPushButton::clicked, this, &TfConvertDialog::BitBtn3Click);
    // OK only closes the dialog; DoActive builds the job in Accept after exec returns.
    connect(bbOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bbcancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(sbSVDRStatus, &QPushButton::clicked, this, &TfConvertDialog::sbSVDRStatusClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TfConvertDialog::BitBtn1Click);

    // Key preview: the dialog sees key releases before the focused control does.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    installEventFilter(this);

    // FormCreate.
    eBitrate->setText(FStore.ReadString(u"eBitrate"_s, u"2000"_s));
    meDuration->setText(FStore.ReadString(u"meDuration"_s, u"005:00"_s));
}

TfConvertDialog::~TfConvertDialog() = default;

int TfConvertDialog::FormatIndex() const
{
    // This is the id given in the constructor loop, 0..5, and -1 only if no button is checked.
    return FormatGroup->checkedId();
}

QString TfConvertDialog::DurationText() const
{
    return meDuration->text();
}

void TfConvertDialog::SetDurationText(const QString &text)
{
    meDuration->setText(text);
}

QString TfConvertDialog::MarginStartText() const
{
    return meMarginStart->text();
}

void TfConvertDialog::SetMarginStartText(const QString &text)
{
    meMarginStart->setText(text);
}

QString TfConvertDialog::MarginStopText() const
{
    return meMarginStop->text();
}

void TfConvertDialog::SetMarginStopText(const QString &text)
{
    meMarginStop->setText(text);
}

int TfConvertDialog::DurationSeconds() const
{
    return MinSecStrToSeconds(meDuration->text());
}

QString TfConvertDialog::OptionString() const
{
    // The size piece is empty whenever the box is reset to item 0, which sbAsSourceClick does for
    // As source and mp3.
    return FormatOptions(FormatIndex(), eBitrate->text(), SizePiece(cbSize->currentIndex()),
                         MappingPiece(cbmapping0->isChecked(), cbmapping1->isChecked(),
                                      cbmapping2->isChecked()));
}

void TfConvertDialog::PressFormat(int index)
{
    // An index outside 0..5 leaves the current format unchanged.
    if (index < 0 || index > 5)
        return;
    FormatGroup->button(index)->setChecked(true);
    // setChecked does not emit idClicked, so the handler is called directly to keep the extension
    // and the enabled controls in step.
    sbAsSourceClick();
}

void TfConvertDialog::sbAsSourceClick()
{
    const int index = FormatIndex();
    if (!lFileName->text().isEmpty())
        lFileName->setText(ChangeFileExt(lFileName->text(), FormatExtension(index)));
    const bool asSource = sbAsSource->isChecked();
    eBitrate->setEnabled(!asSource);
    // Size is offered only when video is re-encoded, so not for As source and not for mp3.
    cbSize->setEnabled(!asSource && !sbmp3->isChecked());
    if (!cbSize->isEnabled())
        cbSize->setCurrentIndex(0);
}

void TfConvertDialog::BitBtn3Click()
{
    const int index = FormatIndex();
    // The dialog opens at the current destination, with the filter of the current format.
    QFileDialog dialog(this, QString(), lFileName->text(), FormatFilter(index));
    dialog.setObjectName(u"SdExtract"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // mid(1) drops the dot, so ".mp4" becomes "mp4", the form setDefaultSuffix expects.
    dialog.setDefaultSuffix(FormatExtension(index).mid(1));
    // The overwrite question is ours, with its own text.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ChooseDestination(dialog.selectedFiles().constFirst());
}

void TfConvertDialog::ChooseDestination(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    // The question is asked only for a file that already exists; No keeps the previous
    // destination.
    if (QFile::exists(fileName)
        && QMessageBox::warning(this, windowTitle(), u"File exist!. OverWrite it?"_s,
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               != QMessageBox::Yes)
        return;
    // The file is remembered so that Prepare proposes the next name in its folder.
    FSdExtractFileName = fileName;
    lFileName->setText(fileName);
}

bool TfConvertDialog::Prepare(int CopyMode, const QString &CurrentTV, const QString &CurrentMedia,
                              const QDateTime &When, int SelStart, int SelDur, bool AllowRecord,
                              bool AllowServerRecord, bool AllowHiResRecord)
{
    FPrepared = false;
    const QString denied = u"You dont have permission to record This channel!"_s;
    // With none of the three rights, nothing can be recorded.
    if (!AllowRecord && !AllowServerRecord && !AllowHiResRecord) {
        TMessages::ShowMessage(this, denied);
        return false;
    }
    const bool isURL = IsURL(CurrentMedia);
    // A non-URL source needs the local right or the high-resolution right; the server right alone
    // covers only live URLs.
    if (!isURL && !AllowRecord && !AllowHiResRecord) {
        TMessages::ShowMessage(this, denied);
        return false;
    }

    // The Server page appears only for a live URL together with the server right.
    const bool serverVisible = AllowServerRecord && isURL;
    PageControl1->setTabVisible(PageControl1->indexOf(tsLocal), AllowRecord);
    PageControl1->setTabVisible(PageControl1->indexOf(tsServer), serverVisible);
    if (AllowRecord)
        PageControl1->setCurrentWidget(tsLocal);
    else if (serverVisible)
        PageControl1->setCurrentWidget(tsServer);
    cbHiRes->setVisible(AllowHiResRecord);
    // The right is remembered so that Accept can ignore a tick left from earlier while the box is
    // hidden.
    FHiResAllowed = AllowHiResRecord;

    setWindowTitle(u"Extract "_s + CurrentTV);

    const QString date = DateToDisplayStr(When.date());
    mestarttime->setText(date + u' ' + When.time().toString(u"HH:mm:ss"_s));
    meDateOneTime->setText(date);
    meAutoStart->setText(When.time().toString(u"HH:mm"_s));
    // QTime::addSecs wraps past midnight: 23:50 plus 1200 seconds gives 00:10.
    meAutoEnd->setText(When.time().addSecs(SelDur).toString(u"HH:mm"_s));

    // The leading :: reaches the free DurationText, which the member DurationText() would
    // otherwise hide.
    meDuration->setText(::DurationText(SelDur));

    // The format is pressed before the name is proposed, so FormatIndex already gives the
    // extension of CopyMode.
    PressFormat(CopyMode);

    // Before any file was ever chosen the folder would be empty, making the file-system
    // root the destination; the user's home folder is one that can be written.
    const QString lastFolder = FSdExtractFileName.isEmpty() ? QDir::homePath() + u'/'
                                                             : ExtractFilePath(FSdExtractFileName);
    // For example, channel "TV1" with SelStart 300, SelDur 300 and format 3 gives
    // "TV1_005-00_005-00.mp4" in lastFolder.
    lFileName->setText(ProposedFileName(CurrentTV, SelStart, SelDur, When, FormatIndex(), lastFolder));

    EMedia->setText(CurrentMedia);
    FCurrentMedia = CurrentMedia;
    FSelStart = SelStart;
    // The marks' loudness from the archive's chunks (a live source has none to measure).
    const QStringList chunks = isURL ? QStringList() : CurrentMedia.split(u'|', Qt::SkipEmptyParts);
    // A live SelStart of -1 is clamped to 0.
    LoudnessRange->SetRange(chunks, std::max<qint64>(0, SelStart), SelDur);
    // Measuring starts only when there are chunks and a positive duration to measure.
    if (!chunks.isEmpty() && SelDur > 0)
        LoudnessRange->Measure();
    // Set only at the end, so a Prepare that returns false leaves Accept returning nullptr.
    FPrepared = true;
    return true;
}

TConverterJob *TfConvertDialog::Accept()
{
    if (!FPrepared)
        return nullptr;
    const QString output = lFileName->text();
    // An existing output file refuses the job here, whatever was answered in ChooseDestination.
    if (QFile::exists(output)) {
        TMessages::ShowMessage(this, output + u" already Exist!"_s);
        return nullptr;
    }
    // The Server page creates timers through BitBtn1, so OK there queues no job.
    if (PageControl1->currentWidget() == tsServer)
        return nullptr;

    TConverterParams params;
    try {
        const QString text = mestarttime->text();
        // The masked text holds ten date characters, a space at position 10, and eight time
        // characters from position 11.
        const QString dateText = text.left(10);
        const QTime time = QTime::fromString(text.mid(11, 8), u"HH:mm:ss"_s);
        if (!time.isValid())
            throw EConvertError(u"'%1' is not a valid time"_s.arg(text.mid(11, 8)));
        QDate date;
        if (ShamsiMode())
            date = ReadProgramDate(ShamsiStrToGregorianStr(dateText));
        else
            date = ReadProgramDate(dateText);
        // An unreadable date falls back to today rather than refusing the job.
        if (!date.isValid())
            date = QDate::currentDate();
        params.When = QDateTime(date, time);
        params.SelDur = DurationSeconds();
    } catch (const EConvertError &error) {
        TMessages::ShowError(this, QString::fromStdString(error.what()));
        return nullptr;
    }

    QString media = FCurrentMedia;
    // The high-resolution copy of a chunk is the same path with ".mp4". The box keeps its
    // tick from an earlier use even while it is hidden from an operator without the right.
    if (FHiResAllowed && cbHiRes->isChecked())
        media.replace(u".mpg"_s, u".mp4"_s);

    params.InputFileName = media;
    // FSelStart comes from Prepare and is -1 for a live source.
    params.SelStart = FSelStart;
    params.Format = OptionString();
    params.OutPutFileName = output;
    params.DeleteJobFile = false;
    TConverterJob *job = FQueue.AddJob(params, true);
    // The signal fires only when the queue accepted the job.
    if (job)
        emit jobQueued(job);
    return job;
}

TConverterJob *TfConvertDialog::DoActive(int CopyMode, const QString &CurrentTV,
                                         const QString &CurrentMedia, const QDateTime &When,
                                         int SelStart, int SelDur, bool AllowRecord,
                                         bool AllowServerRecord, bool AllowHiResRecord)
{
    if (!Prepare(CopyMode, CurrentTV, CurrentMedia, When, SelStart, SelDur, AllowRecord,
                 AllowServerRecord, AllowHiResRecord))
        return nullptr;
    // A main window kept on top could cover the modal dialog, so its flag is dropped during exec
    // and restored afterwards. show() follows each change because setWindowFlag hides the window.
    const bool mainOnTop = FMainWindow && FMainWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (mainOnTop) {
        FMainWindow->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        FMainWindow->show();
    }
    const int result = exec();
    if (mainOnTop && FMainWindow) {
        FMainWindow->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        FMainWindow->show();
    }
    if (result != QDialog::Accepted)
        return nullptr;
    // Accept runs after exec returns, so its messages appear once the dialog has closed.
    return Accept();
}

void TfConvertDialog::done(int result)
{
    // FormClose, whatever the result.
    FStore.WriteString(u"eBitrate"_s, eBitrate->text());
    FStore.WriteString(u"meDuration"_s, meDuration->text());
    // The status connection is dropped whenever the dialog closes.
    if (FSvdrStatus)
        FSvdrStatus->Disconnect();
    QDialog::done(result);
}

void TfConvertDialog::SetSvdrStatus(TfmSVDRStatus *status)
{
    FSvdrStatus = status;
}

void TfConvertDialog::sbSVDRStatusClick()
{
    const QString media = EMedia->text();
    // Timers can be checked only for a live URL source.
    if (!IsURL(media)) {
        TMessages::ShowMessage(this, u"Only on Live mode is acceptable!"_s);
        return;
    }
    if (FSvdrStatus) {
        FSvdrStatus->InitSVDRPSocket(media);
        FSvdrStatus->RefreshList();
    }
    // The signal is emitted even when no status object is set.
    emit checkTimersRequested();
}

void TfConvertDialog::BitBtn1Click()
{
    QString day, start, stop;
    int marginStop = 0;
    try {
        const int page = pcServer->currentIndex();
        QList<bool> week;
        // week[i] is true for the ticked day i, in Saturday-to-Friday order.
        for (int i = 0; i < cbWeek->count(); ++i)
            week.append(cbWeek->item(i)->checkState() == Qt::Checked);
        // The tab index is cast to TTimerPage, so the tab order OneTime, Daily, Weekly must follow
        // that type's order.
        day = ServerTimerDay(static_cast<TTimerPage>(page), meDateOneTime->text(), week);
        // The stop margin is kept outside the try block because NextTimerSlot needs it after the
        // timer is created.
        marginStop = MarginToMinutes(meMarginStop->text());
        start = TimerStartText(HourMinToMinutes(meAutoStart->text()),
                               MarginToMinutes(meMarginStart->text()));
        stop = TimerStopText(HourMinToMinutes(meAutoEnd->text()), marginStop);
    } catch (const EConvertError &error) {
        TMessages::ShowError(this, QString::fromStdString(error.what()));
        return;
    }
    // Input is validated before this check, so bad fields report an error even without a status
    // object.
    if (!FSvdrStatus)
        return;
    FSvdrStatus->InitSVDRPSocket(EMedia->text());
    // If CurrentTV is still empty after InitSVDRPSocket, nothing is sent.
    if (FSvdrStatus->CurrentTV.isEmpty()) {
        TMessages::ShowMessage(this, u"nothing to create!"_s);
        return;
    }
    if (!FSvdrStatus->AddTimer(day, start, stop)) {
        TMessages::ShowError(this, u"The timer was not created: "_s + FSvdrStatus->LastAnswer());
        return;
    }
    TMessages::ShowMessage(this, u"Timer created: %1 %2, %3 to %4"_s.arg(FSvdrStatus->CurrentTV, day, start, stop));

    // After a timer is created, the start and end fields take NextTimerSlot's result, ready for
    // the next timer.
    const TTimerSlot next = NextTimerSlot(meAutoStart->text(), meAutoEnd->text(), marginStop);
    meAutoStart->setText(next.Start);
    meAutoEnd->setText(next.End);
    emit serverOkRequested();
}

void TfConvertDialog::FormKeyUp(int key)
{
    // Return or Enter clicks OK, and C clicks Check timers; Ctrl and Alt combinations never reach
    // this point.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        bbOk->click();
    else if (key == Qt::Key_C)
        sbSVDRStatus->click();
}

bool TfConvertDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A release the focused control ignores travels on to its parents: handle it only
    // where it first arrives.
    const QWidget *target = focusWidget() ? focusWidget() : this;
    // Releases that arrive while the dialog is hidden are ignored.
    if (event->type() == QEvent::KeyRelease && watched == target && isVisible()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Auto-repeat releases are skipped so that a held key acts once. Ctrl and Alt combinations
        // are left to the controls, so Ctrl+C copies text instead of checking timers.
        if (!key->isAutoRepeat() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            FormKeyUp(key->key());
    }
    // The event always continues to its target; the filter never consumes it.
    return QDialog::eventFilter(watched, event);
}
