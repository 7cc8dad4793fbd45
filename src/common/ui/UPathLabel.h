#pragma once
// A label for a file path: whole when it fits, otherwise with its middle left out, so the
// folder's start and the file name stay in view; the whole path shows as its tool tip.
// A long path neither widens the window nor runs up to the control beside it; text()
// stays the whole path.
#include <QLabel>

class TPathLabel : public QLabel {
    Q_OBJECT
public:
    explicit TPathLabel(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // What the label draws in its present width.
    QString ShownText() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
