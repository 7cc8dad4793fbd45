#pragma once
// TfMediaInfo: the "Media Information" window, a key/value list of the container and
// stream facts of what the main window plays. Filled anew on every DoActive; it does
// not follow later changes of the input.
#include "UMediaInfo.h"

#include <QDialog>
#include <functional>

class QTableWidget;

class TfMediaInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfMediaInfo(QWidget *parent = nullptr);

    // Fills the list for an input's facts (MediaID: the input as the user knows it)
    // and shows the window without making it modal.
    void DoActive(const QString &MediaID, const TMediaFacts &facts);
    // Probes source first; when it cannot be opened the window is left as it was and
    // false returned with the reason in errorText.
    bool DoActiveSource(const QString &MediaID, const QString &source,
                        QString *errorText = nullptr, int timeoutMs = 0);

    // Probes source on a thread of its own (a live address may take seconds to answer),
    // then shows its facts, or reports the reason it cannot be opened.
    void ShowFor(const QString &source, std::function<void(const QString &)> failed);

    QTableWidget *vle;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Escape closes the window, whichever child has the focus.
    bool FormKeyDown(int key);
    // Widens the key column, never narrows it, until every key of the rows shows whole.
    void FitKeyColumn(const QList<TMediaInfoRow> &rows);
};
