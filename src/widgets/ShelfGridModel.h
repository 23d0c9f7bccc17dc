#pragma once

#include "ShelfStore.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class FilePresenter;
class SharingService;

// How many entries the shelf card lists for a widget size's raw value: one in
// the smallest card, two in the other one-row cards, six in two-row cards.
int shelfVisibleItemCount(const QString& size);
// "+4 more files"; the wording stays the same for one hidden entry.
QString shelfMoreCaption(int hidden);

// What the shelf card shows, read from the store on every change, and the
// actions of its rows.
class ShelfGridModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ShelfStore* store READ store WRITE setStore NOTIFY changed)
    Q_PROPERTY(QString size READ size WRITE setSize NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)  // [{id, name}]
    Q_PROPERTY(int hiddenCount READ hiddenCount NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(int emptyMinimumHeight READ emptyMinimumHeight NOTIFY changed)
public:
    static inline const QString sendUnavailableText = QStringLiteral("AirDrop is unavailable on Linux.");

    // Uses the shared store and services, when the application has set them.
    explicit ShelfGridModel(QObject* parent = nullptr);
    ShelfGridModel(ShelfStore* store, FilePresenter& presenter, SharingService& sharing, QObject* parent = nullptr);

    static void setSharedServices(FilePresenter* presenter, SharingService* sharing);

    ShelfStore* store() const { return m_store; }
    void setStore(ShelfStore* store);
    QString size() const { return m_size; }
    void setSize(const QString& size);

    bool empty() const;
    QVariantList rows() const;
    int hiddenCount() const;
    QString caption() const { return hiddenCount() > 0 ? shelfMoreCaption(hiddenCount()) : QString(); }
    int emptyMinimumHeight() const;

    Q_INVOKABLE void quickLook(const QString& id);
    Q_INVOKABLE void open(const QString& id);
    Q_INVOKABLE void reveal(const QString& id);
    Q_INVOKABLE void airDrop(const QString& id);
    Q_INVOKABLE void remove(const QString& id);
    // The drop's text/uri-list; true when it held a local file.
    Q_INVOKABLE bool dropUriList(const QString& list);

signals:
    void changed();

private:
    // The path to act on, or nothing (the store has said why).
    std::optional<QString> pathFor(const QString& id) const;

    QPointer<ShelfStore> m_store;
    FilePresenter* m_presenter = nullptr;
    SharingService* m_sharing = nullptr;
    QString m_size = QStringLiteral("half");
};
