#pragma once
// Small shared helpers: text cutting, file-kind and URL tests, the SQL word filter,
// the program version and the computer name.
#include <QString>
#include <QVariantList>

// A SQL condition with its bound values, in the order of its "?" placeholders.
struct TSqlCondition {
    QString Text;
    QVariantList Binds;
    bool isEmpty() const { return Text.isEmpty(); }
};

QString CutToken(QString &source, const QString &delimiter);
bool IsImageFile(const QString &fileName);
bool IsMediaFile(const QString &fileName);
bool IsURL(const QString &text);
bool IsStreamURL(const QString &text);
// "( C like ? or C like ?)" with "%word%" bound per word; empty words stay (match all).
TSqlCondition LikeAnyWord(const QString &words, const QString &column);
// The program's own version text.
QString GetFileVersion();
QString ComputerName();
