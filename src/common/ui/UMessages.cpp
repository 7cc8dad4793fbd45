/*
 * Shows an information or error box after logging its text on one line. When a handler is set, the
 * text goes to it instead of to a QMessageBox. The handler lives in a function-local static, so it
 * exists on first use and is shared by all callers.
 */
#include "UMessages.h"
#include "ULog.h"

#include <QApplication>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace TMessages {
namespace {
THandler &Handler()
{
    static THandler handler;
    return handler;
}

void Show(QWidget *parent, TKind kind, const QString &text)
{
    // Every box the operator sees is in the log, so support can read what was shown.
    const QString oneLine = QString(text).replace(u"\r\n"_s, u" / "_s).replace(u'\n', u" / "_s);
    if (kind == TKind::Error)
        qCWarning(lcUi).noquote() << "error shown:" << oneLine;
    else
        qCInfo(lcUi).noquote() << "message shown:" << oneLine;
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
