#pragma once
// The Files page: the day's chunks of one channel; a double click or Enter plays a chunk
// from its start.
#include <QWidget>

class QTreeWidget;
class TDayFileList;

class TFilesPage : public QWidget {
    Q_OBJECT
public:
    explicit TFilesPage(TDayFileList &list, QWidget *parent = nullptr);

    QTreeWidget *lv = nullptr;

    // Selects row and scrolls it to the vertical middle.
    void SelectRow(int row);

signals:
    void playRequested(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Refill();
    void SetBusy(bool busy);

    TDayFileList &FList;
    bool FBusy = false;
};
