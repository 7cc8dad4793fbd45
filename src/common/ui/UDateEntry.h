#pragma once
// The date-time entry of the tool bar: "YYYY/MM/DD HH:NN:SS" in the display calendar,
// Up and Down change the digit at the cursor without carry.
#include <QDateTime>
#include <QLineEdit>

// The width a line edit needs to show `widest` whole, in its font, frame and padding, with
// room after it for the block a mask draws as the cursor at the end: narrower, the text
// scrolls and its first digits are cut off.
int WholeTextWidth(const QLineEdit *edit, const QString &widest);

class TDateEntry : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateEntry(QWidget *parent = nullptr);
    // Raises EConvertError when the text is not a valid moment.
    QDateTime Moment() const;
    void SetMoment(const QDateTime &moment);

signals:
    // Return or Enter, whether or not the text is a complete moment (a line edit with a
    // mask says nothing about an incomplete one).
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void FitWidth();
};
