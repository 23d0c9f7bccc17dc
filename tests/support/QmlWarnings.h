#pragma once

#include <QRegularExpression>
#include <QTest>

// Makes any complaint of a QML view (a failed binding, a binding loop, a
// missing property, a script error) fail the running test function. Qt Test
// forgets the pattern after each test function, so call it from init().
inline void failOnQmlWarnings()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("\\.qml\\b|^QML ")));
}
