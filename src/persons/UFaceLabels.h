#pragma once
// The person list and the labels an operator gives to face hits.
#include <QDateTime>
#include <QString>

class TDMCommon;

class TFaceLabels {
public:
    explicit TFaceLabels(TDMCommon &dm) : FDM(dm) {}

    // A person whose name contains the text (as the list filter finds it) exists.
    bool AnyPersonLike(const QString &name);
    // Adds a person named name with the next free id (1 in an empty table) and returns
    // the id; -1 and nothing added when a person's name contains name.
    int AddPerson(const QString &name);
    // The first training picture's path of a person; empty when there is none.
    QString TrainingImage(int personId);

    // The hit is this person from updateHistory on: a label row for the recogniser and
    // the hit marked as labelled, both or neither.
    void Assign(int hitId, int personId, const QString &personName,
                const QDateTime &updateHistory);
    // The same for a person the recogniser is to learn from the hit's picture: the label
    // row names the picture instead of the hit.
    void LabelNew(int hitId, int personId, const QString &personName,
                  const QString &imagePath, const QDateTime &updateHistory);

private:
    template <typename Label>
    void LabelHit(int hitId, int personId, const QString &personName, Label &&label);

    TDMCommon &FDM;
};
