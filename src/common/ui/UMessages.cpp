#include "UMessages.h"

#include <QApplication>
#include <QMessageBox>

namespace TMessages {
namespace {
THandler &Handler()
{
    static THandler handler;
    return handler;
}

void Show(QWidget *parent, TKind kind, const QString &text)
{
    if (Handler()) {
        Handler()(kind, text);
        return;
    }
    const QString title = QApplication::applicationDisplayName();
    if (kind == TKind::Error)
        QMessageBox::critical(parent, title, text, QMessageBox::Ok);
    else
        QMessageBox::information(parent, title, text, QMessageBox::Ok);
}
} // namespace

void ShowMessage(QWidget *parent, const QString &text) { Show(parent, TKind::Information, text); }
void ShowError(QWidget *parent, const QString &text) { Show(parent, TKind::Error, text); }
void SetHandler(THandler handler) { Handler() = std::move(handler); }
} // namespace TMessages
