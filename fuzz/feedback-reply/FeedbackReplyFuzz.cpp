/*
 * Builds a completed HTTP response from the input, has FeedbackReply::read judge it, and checks
 * that the outcome's delivered flag, error and receipt agree with the status and with each other.
 */
#include "FeedbackService.h"
#include "FuzzSupport.h"
#include "UserText.h"

// The feedback service's answer: the first two bytes pick the status, the
// rest is the body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    HttpResponse response;
    response.result = HttpResponse::Result::Completed;
    // The remainder keeps the status within 100 to 599: bytes 0x01 0x2C make 300 and so status
    // 400, a failure, while 0x00 0x64 make 100 and so 200, a delivery.
    response.status = 100 + (data[0] << 8 | data[1]) % 500;
    response.body = QByteArray(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const FeedbackOutcome outcome = FeedbackReply::read(response);
    const bool success = response.status >= 200 && response.status <= 299;
    fuzzRequire(outcome.delivered == success, "only a 2xx answer delivers");
    fuzzRequire(outcome.delivered == outcome.error.isEmpty(), "a failure says why, a delivery says nothing");
    fuzzRequire(!outcome.receipt || outcome.delivered, "only a delivery has a receipt");
    // An absent receipt stands in as an empty string, which passes these checks, so a present but
    // empty one needs its own check below.
    for (const QString& text : {outcome.error, outcome.receipt.value_or(QString())}) {
        fuzzRequire(UserText::length(text) <= FeedbackReply::maxServerTextLength, "a shown text is short");
        for (QChar c : text)
            fuzzRequire(c.category() != QChar::Other_Control, "a shown text has no control characters");
        fuzzRequire(text == text.trimmed(), "a shown text is trimmed");
    }
    fuzzRequire(!outcome.receipt || !outcome.receipt->isEmpty(), "a receipt is never empty");
    return 0;
}
