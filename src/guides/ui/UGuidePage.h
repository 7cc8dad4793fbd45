#pragma once
// The EPG and PPG pages of the side panel: filter controls, the grid over the guide
// query (rows fetched as it scrolls), the description box, and the commands on a row.
// What they need of the main window comes through TGuideHost.
#include "UGuideFilter.h"
#include "UGuideModel.h"
#include "UStatements.h"

#include <QDateTime>
#include <QHash>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QWidget>
#include <optional>

class QAction;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QTableView;
class QTimer;
class QToolButton;
class TDMCommon;
class TfMetadata;

class TGuideHost {
public:
    virtual ~TGuideHost() = default;
    virtual TDMCommon &GuideDM() = 0;
    // The channel box's text and a column of the user's channel row of that name.
    virtual QString ChannelBoxText() = 0;
    virtual QString ChannelValue(const QString &channel, const QString &field) = 0;
    // The user's channel whose guide code is epgId; empty when none.
    virtual QString ChannelOfGuideCode(const QString &epgId) = 0;
    // Plays channel from start (the date-time entry shows entryText) and marks the
    // programme up to end; with switchChannel the channel box follows.
    virtual void PlayProgramme(const QString &channel, const QString &entryText,
                               const QDateTime &start, const QDateTime &end,
                               bool switchChannel) = 0;
    // Orders a recording of a future programme through the Extract dialog.
    virtual void RecordProgramme(const QString &channel, const QString &url,
                                 const QDateTime &when, int seconds) = 0;
    // The current-time label ("date\ntime") and the mark-out label ("hh:mm:ss").
    virtual QString CurrentTimeText() = 0;
    virtual QString MarkOutText() = 0;
    virtual int UserID() = 0;
    virtual QDateTime Now_() = 0;
};

// Paints a guide cell: past rows greyed, the style's colour behind the selected row,
// the text at 3 pixels from the left and 2 from the top.
class TGuideCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

class TGuidePage : public QWidget {
    Q_OBJECT
public:
    // The statement now open, with its values: what an export runs again on its own.
    TSqlStatement CurrentStatement() const { return FStatement; }
    // The current row's fields (empty record when there is none).
    QSqlRecord CurrentRow() const;
    int CurrentRowIndex() const;
    TGuideModel *Model() const { return FModel; }
    bool IsOpen() const { return FModel->IsOpen(); }
    // Statements sent so far (a filter that did not change sends none).
    int StatementsSent() const { return FSent; }
    // Typing not yet searched, or rows on their way.
    bool Busy() const;
    // How long typing must pause before the search runs.
    static constexpr int TypingPauseMs = 300;
    // Puts both date pickers on today and runs the filter once.
    void ResetForShow(const QString &channel, const QString &channelBoxText);
    // Reads the open statement again (after an edit), in the background; the current row
    // stays where it was.
    void Refresh();
    void SetEditor(TfMetadata *editor) { FEditor = editor; }
    // Sizes the columns to the font: dates, times, lengths and channel names whole, the
    // titles sharing the rest; the grid asks for the width that keeps every column in view.
    // Done again when the rows, the font or the style change.
    void ApplyWidths();
    void SetEditAction(QAction *edit) { FEditAction = edit; }

    QLineEdit *eChannel;
    QToolButton *sbShowAll;
    QLineEdit *eFilter;
    QToolButton *sbClear;
    QDateEdit *dateFrom;
    QCheckBox *cbDateFrom;
    QDateEdit *dateTo;
    QCheckBox *cbDateTo;
    QTableView *grid;
    QPlainTextEdit *mDesc;
    QSplitter *splitter;

signals:
    // The current row changed (after a scroll or a new statement).
    void currentRowChanged();

protected:
    TGuidePage(TGuideHost &host, TGuideModel::TKind kind, const QString &prefix,
               QWidget *parent);
    virtual TSqlCondition Clause(const TGuideFilter &filter) const = 0;
    virtual TSqlStatement Statement(const TStatements &statements,
                                    const TSqlCondition &clause) const = 0;
    virtual void ShowDescription(const QSqlRecord &row) = 0;
    virtual void PlayRow(const QSqlRecord &row) = 0;
    // Sends the statement of the filters now (nothing when it did not change).
    void Filter();
    // Sets a filter text and searches at once.
    void SetFilterText(QLineEdit *edit, const QString &text);
    // The first rows of a statement came: the current row is the first, or the one an
    // edit stood on.
    void Opened();
    void AfterScroll();
    // Direction of the description box from the title's first character.
    void SetDescriptionDirection(const QString &title);
    // Widens the fixed columns for the texts of newly read rows.
    void MeasureRows(int first, int last);
    bool EditRow(const QString &title, const QString &table, const QString &date,
                 const QString &markIn, const QString &duration, const QString &epgId,
                 int rowId, const QString &channel);
    bool eventFilter(QObject *watched, QEvent *event) override;

    TGuideHost &FHost;
    TGuideModel *FModel;
    TfMetadata *FEditor = nullptr;
    QAction *FEditAction = nullptr;
    std::optional<TSqlCondition> FLastClause; // none sent yet
    TSqlStatement FStatement;
    QList<bool> FStretch;     // per column: shares the width left over
    QHash<int, int> FWidest;  // per fixed column: the widest text of the rows read so far
    int FSent = 0;
    int FRestoreRow = 0;
    QTimer *FTyping;
    bool FQuiet = false;
};

class TEPGPage : public TGuidePage {
    Q_OBJECT
public:
    TEPGPage(TGuideHost &host, QWidget *parent = nullptr);

    // The channel resolved by the last play from the guide.
    QString CurrentEPG;
    // "Filter": the search box takes the row's title.
    void N11Click();
    void acRecordEPGExecute();
    void acEditEPGExecute();
    void NewEPG1Click();
    // Whether the current row starts after now.
    bool CurrentRowInFuture() const;

protected:
    TSqlCondition Clause(const TGuideFilter &filter) const override;
    TSqlStatement Statement(const TStatements &statements,
                            const TSqlCondition &clause) const override;
    void ShowDescription(const QSqlRecord &row) override;
    void PlayRow(const QSqlRecord &row) override;
};

class TPPGPage : public TGuidePage {
    Q_OBJECT
public:
    TPPGPage(TGuideHost &host, QWidget *parent = nullptr);

    void MenuItem1Click();
    void FilterbyPartnership1Click();
    void acEditPPGExecute();
    void acNewPPGExecute();

protected:
    TSqlCondition Clause(const TGuideFilter &filter) const override;
    TSqlStatement Statement(const TStatements &statements,
                            const TSqlCondition &clause) const override;
    void ShowDescription(const QSqlRecord &row) override;
    void PlayRow(const QSqlRecord &row) override;
};

// The guide code of a row: "BID-TID-CID".
QString RowGuideCode(const QSqlRecord &row);
// "hh:mm:ss" as minutes and seconds "mmm:ss" ("000:00" when it is not a time).
QString MarkOutToMinSec(const QString &hourMinSec);
