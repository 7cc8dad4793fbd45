/*
 * Keeps the person table and the labels of face hits through TDMCommon's statements. AddPerson
 * refuses an empty name or one already matched by the name filter, then takes one more than the
 * largest id. Assign and LabelNew both go through LabelHit, which runs its label step and the
 * hit's mark inside one transaction and rolls back when any step throws.
 */
#include "UFaceLabels.h"
#include "UDMCommon.h"
#include "UPersonsShot.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

bool TFaceLabels::AnyPersonLike(const QString &name)
{
    QSqlQuery found = FDM.Query(FDM.statements().PersonsLike(name));
    // Any returned row counts; the statement itself decides how names match.
    return found.next();
}

int TFaceLabels::AddPerson(const QString &name)
{
    if (name.isEmpty() || AnyPersonLike(name))
        return -1;
    QSqlQuery max = FDM.Query(FDM.statements().MaxPersonId());
    // The new id is the maximum plus 1. A NULL maximum in an empty table reads as 0, so the first
    // id is 1; a maximum of 41 gives 42.
    const int id = (max.next() && !max.value(0).isNull() ? max.value(0).toInt() : 0) + 1;
    // The read statement is released before the insert runs on the same connection.
    max.finish();
    FDM.ExecSql(FDM.statements().InsertPerson(id, name));
    return id;
}

QString TFaceLabels::TrainingImage(int personId)
{
    QSqlQuery images = FDM.Query(FDM.statements().TrainingImages(personId));
    return images.next() ? images.value(0).toString() : QString();
}

// The label row and the hit's mark go together: a failure in between would leave the
// recogniser a label for a hit the grid still shows as unlabelled.
template <typename Label>
void TFaceLabels::LabelHit(int hitId, int personId, const QString &personName, Label &&label)
{
    QSqlDatabase &db = FDM.unic();
    // When no transaction can be opened, the steps still run, but there is no commit or rollback.
    const bool transaction = db.transaction();
    // The guard rolls back whenever the function is left before dismiss, meaning label(), ExecSql
    // or the failed-commit check threw.
    auto rollback = qScopeGuard([&] {
        if (transaction)
            db.rollback();
    });
    label();
    FDM.ExecSql(FDM.statements().LabelFace(personId, personName, hitId));
    // A failed commit throws EDatabaseError with the driver's text, and the guard then rolls back.
    if (transaction && !db.commit())
        throw EDatabaseError(db.lastError().text());
    rollback.dismiss();
}

void TFaceLabels::Assign(int hitId, int personId, const QString &personName,
                         const QDateTime &updateHistory)
{
    LabelHit(hitId, personId, personName, [&] {
        // Here the label row refers to the hit itself; the from-time is formatted by
        // ConditionDateTime.
        FDM.ExecSql(FDM.statements().InsertLabeledFaceByImage(hitId, personId,
                                                              ConditionDateTime(updateHistory)));
    });
}

void TFaceLabels::LabelNew(int hitId, int personId, const QString &personName,
                           const QString &imagePath, const QDateTime &updateHistory)
{
    LabelHit(hitId, personId, personName, [&] {
        FDM.ExecSql(FDM.statements().InsertLabeledFaceByPath(personId, imagePath,
                                                             ConditionDateTime(updateHistory)));
    });
}
