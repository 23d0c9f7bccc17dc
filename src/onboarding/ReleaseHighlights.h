#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

struct ReleaseHighlight {
    QString icon;  // a name of the symbol table
    QColor color;
    QString title;
    QString detail;
};

// What the what's-new sheet shows of this release.
class ReleaseHighlights : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
public:
    explicit ReleaseHighlights(QObject* parent = nullptr) : QObject(parent) {}

    static const QList<ReleaseHighlight>& all();
    // "VERSION " and the display version in capitals.
    static QString versionLine(const QString& displayVersion);

    // {icon, color, title, detail} per row.
    QVariantList rows() const;
    QString versionLine() const;
};
