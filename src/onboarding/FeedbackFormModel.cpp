/*
 * Holds what the user enters in a feedback form and carries it through one request at a time. The
 * setters cut text to its limit and signal changes, and canSend follows from the trimmed message
 * and the submitting and done flags. submit hands a draft to the service; finishRequest takes the
 * answer, which either sets done and blocks further sends or leaves an error and allows another
 * try.
 */
#include "FeedbackFormModel.h"

#include "UserText.h"

#include <QVariantMap>

FeedbackFormModel::FeedbackFormModel(QObject* parent) : QObject(parent) {}

FeedbackFormModel::FeedbackFormModel(FeedbackService& service, QObject* parent) : QObject(parent), m_service(&service) {}

FeedbackFormModel::~FeedbackFormModel() = default;

void FeedbackFormModel::setCategory(const QString& rawValue)
{
    // An unknown raw value leaves the current category in place.
    const auto category = FeedbackCategories::fromRawValue(rawValue);
    if (!category || *category == m_category)
        return;
    m_category = *category;
    emit categoryChanged();
}

void FeedbackFormModel::setMessage(const QString& message)
{
    const QString limited = UserText::truncated(message, messageLimit);
    // A cut text is announced even when it equals the stored one, so an
    // editor that holds the longer text takes the cut one back.
    if (limited == m_message && limited == message)
        return;
    // Taken before the message changes, so the signal goes out only when the answer flips; adding
    // trailing spaces, for one, does not flip it.
    const bool could = canSend();
    m_message = limited;
    emit messageChanged();
    if (could != canSend())
        emit canSendChanged();
}

void FeedbackFormModel::setEmail(const QString& email)
{
    const QString limited = UserText::truncated(email, emailLimit);
    if (limited == m_email && limited == email)
        return;
    m_email = limited;
    emit emailChanged();
}

QString FeedbackFormModel::receiptLine() const
{
    if (!m_receipt)
        return {};
    return QStringLiteral("Receipt ") + UserText::truncated(*m_receipt, receiptPrefixLength);
}

QString FeedbackFormModel::counterText() const
{
    // Counts the message as typed, spaces at the ends included, while canSend counts it trimmed.
    return QStringLiteral("%1/%2").arg(UserText::length(m_message)).arg(messageLimit);
}

QString FeedbackFormModel::trimmedMessage() const
{
    return m_message.trimmed();
}

bool FeedbackFormModel::canSend() const
{
    return !m_submitting && !m_done && UserText::length(trimmedMessage()) >= minimumMessageLength;
}

QVariantList FeedbackFormModel::categories() const
{
    QVariantList list;
    for (FeedbackCategory c : FeedbackCategories::all()) {
        list << QVariantMap{{QStringLiteral("raw"), FeedbackCategories::rawValue(c)},
                            {QStringLiteral("title"), FeedbackCategories::title(c)},
                            {QStringLiteral("symbol"), FeedbackCategories::symbol(c)}};
    }
    return list;
}

void FeedbackFormModel::submit()
{
    const QString message = trimmedMessage();
    // Repeats the conditions of canSend, so a call that bypasses a disabled button, or a second
    // one during a request, sends nothing.
    if (UserText::length(message) < minimumMessageLength || m_submitting || m_done)
        return;
    FeedbackService* service = m_service ? m_service : &FeedbackService::shared();
    // Set before the service is called, so finishRequest clears it even if the answer comes at
    // once.
    m_submitting = true;
    emit submittingChanged();
    emit canSendChanged();
    if (m_errorMessage) {
        m_errorMessage.reset();
        emit errorMessageChanged();
    }
    FeedbackDraft draft;
    draft.category = m_category;
    draft.message = message;
    draft.email = m_email.trimmed();
    draft.includeDiagnostics = m_includeDiagnostics;
    // The answer is tied to this object: deleting it, in close or along with the form that owns
    // it, keeps the callback from reaching a form that is gone.
    m_requestContext = new QObject(this);
    service->submit(draft, m_requestContext, [this](const FeedbackOutcome& outcome) { finishRequest(outcome); });
}

void FeedbackFormModel::close()
{
    // The request itself runs on; its answer no longer reaches the form.
    delete m_requestContext;
    m_requestContext = nullptr;
}

void FeedbackFormModel::finishRequest(const FeedbackOutcome& outcome)
{
    if (m_requestContext) {
        // Deleted later, because this runs inside the callback that is bound to it.
        m_requestContext->deleteLater();
        m_requestContext = nullptr;
    }
    m_submitting = false;
    if (outcome.delivered) {
        m_done = true;
        m_receipt = outcome.receipt;
        emit receiptChanged();
    } else {
        m_errorMessage = outcome.error;
        emit errorMessageChanged();
    }
    emit submittingChanged();
    emit canSendChanged();
}
