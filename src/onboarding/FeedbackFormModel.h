#pragma once

#include "FeedbackService.h"
#include "ItemProperty.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The feedback form's state: what the user picked and typed, the request in
// flight and how it ended. Every presentation starts a new one.
class FeedbackFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY categoryChanged)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(bool includeDiagnostics READ includeDiagnostics WRITE setIncludeDiagnostics NOTIFY includeDiagnosticsChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    Q_PROPERTY(bool done READ done NOTIFY receiptChanged)
    Q_PROPERTY(QString receiptLine READ receiptLine NOTIFY receiptChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY messageChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)
public:
    static constexpr int messageLimit = 4000;
    static constexpr int emailLimit = 254;
    static constexpr int minimumMessageLength = 5;
    static constexpr int receiptPrefixLength = 8;

    // Without a service the application's is used.
    explicit FeedbackFormModel(QObject* parent = nullptr);
    FeedbackFormModel(FeedbackService& service, QObject* parent = nullptr);
    ~FeedbackFormModel() override;

    QString category() const { return FeedbackCategories::rawValue(m_category); }
    void setCategory(const QString& rawValue);
    QString message() const { return m_message; }
    void setMessage(const QString& message);
    QString email() const { return m_email; }
    void setEmail(const QString& email);
    bool includeDiagnostics() const { return m_includeDiagnostics; }
    void setIncludeDiagnostics(bool include)
    {
        ItemProperty::assign(this, m_includeDiagnostics, include, &FeedbackFormModel::includeDiagnosticsChanged);
    }
    bool submitting() const { return m_submitting; }
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    bool hasError() const { return m_errorMessage.has_value(); }
    bool done() const { return m_done; }
    // "Receipt " and the receipt's first characters; empty without a receipt.
    QString receiptLine() const;
    // The raw message's length, spaces included, and the limit.
    QString counterText() const;
    bool canSend() const;
    // {raw, title, symbol} per category, in button order.
    QVariantList categories() const;

    Q_INVOKABLE void submit();
    // The sheet went away: whatever the request in flight brings is dropped.
    Q_INVOKABLE void close();

signals:
    void categoryChanged();
    void messageChanged();
    void emailChanged();
    void includeDiagnosticsChanged();
    void submittingChanged();
    void errorMessageChanged();
    void receiptChanged();
    void canSendChanged();

private:
    void finishRequest(const FeedbackOutcome& outcome);
    QString trimmedMessage() const;

    FeedbackService* m_service = nullptr;
    FeedbackCategory m_category = FeedbackCategory::Idea;
    QString m_message;
    QString m_email;
    bool m_includeDiagnostics = false;
    bool m_submitting = false;
    std::optional<QString> m_errorMessage;
    bool m_done = false;
    std::optional<QString> m_receipt;
    // The request's results arrive here; deleting it on close drops them.
    QObject* m_requestContext = nullptr;
};
