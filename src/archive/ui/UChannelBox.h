#pragma once
// The channel box of the tool bar: the operator's channels sorted by name, narrowed to the
// names that contain the typed text; Enter runs the mode button's command.
#include "UChannelDirectory.h"

#include <QComboBox>

class TChannelBox : public QComboBox {
    Q_OBJECT
public:
    explicit TChannelBox(QWidget *parent = nullptr);

    void SetChannels(const QList<TChannel> &channels);
    // Narrows the list to the channels whose name contains the typed text.
    void FilterCBTV();
    // The selected channel with its name put back in place of any typing; empty when
    // none is selected (after Enter, the first listed one).
    QString SelectedChannel();
    // Selects a channel by name; false when the box does not list it.
    bool SelectChannel(const QString &name);

signals:
    // Return or keypad Enter in the box or its list, after the choice was made.
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Takes the row (the first listed when none) and asks for the mode button's command.
    void Choose(int row);

    QList<TChannel> FChannels;
};
