#pragma once
// One job's frame in the converter window: title, progress, state button with its menu,
// and, expanded, the job's log and preview picture.
#include "UConverterQueue.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QToolButton;

class TfrConverter : public QWidget {
    Q_OBJECT
public:
    static constexpr int CollapsedHeight = 19;
    static constexpr int ExpandedHeight = 100;

    explicit TfrConverter(TConverterJob *job, QWidget *parent = nullptr);

    TConverterJob *Job() const { return FJob; }
    bool Expanded() const { return height() >= 20; }
    // "Edit settings" with a duration text ("010:00"); false when it is not one.
    bool ApplyDurationText(const QString &text);

    QLabel *lTitle;
    QProgressBar *ProgressBar;
    QToolButton *sbpercent;
    QMenu *pm;
    QAction *Stop1;
    QAction *Settime1;
    QAction *Detail1;
    QPlainTextEdit *Memo1;
    QLabel *Image1;

public slots:
    void Refresh();
    void Stop1Click();
    void Settime1Click();
    void Detail1Click();
    void sbpercentClick();

private:
    void AppendLog(const QString &line);
    void ShowPreview();

    QPointer<TConverterJob> FJob;
};
