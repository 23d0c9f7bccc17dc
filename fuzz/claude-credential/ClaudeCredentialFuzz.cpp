/*
 * Feeds arbitrary bytes to the credential reader and checks that its token and failure exclude
 * each other, and that a failure is of a kind a credential can cause.
 */
#include "ClaudeCodeUsage.h"
#include "FuzzSupport.h"

#include <QDateTime>

#include <algorithm>

// Claude Code's stored sign-in, judged at a fixed instant.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A fixed time makes expiry depend on the input alone, so a kept input gives the same result
    // on a later day.
    static const QDateTime now(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    const QByteArray credential = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const ClaudeCodeUsageProbe::TokenResult result = ClaudeCodeUsageProbe::accessToken(credential, now);
    fuzzRequire(result.failure.has_value() == result.token.isEmpty(), "a token, or a failure without one");
    // Without the cast, a byte such as 0xC3 would be negative where char is signed and count as a
    // control character.
    fuzzRequire(std::none_of(result.token.begin(), result.token.end(), [](char c) { return uchar(c) < 0x20 || c == 0x7f; }),
                "a token can go into a header line as it stands");
    if (result.failure) {
        using F = ClaudeCodeUsageProbe::Failure;
        const F f = *result.failure;
        fuzzRequire(f == F::CredentialUnreadable || f == F::CredentialEmpty || f == F::CredentialExpired
                        || f == F::ScopeMissing,
                    "only credential failures come from a credential");
        fuzzRequire(!ClaudeCodeUsageProbe::sentence(f).isEmpty(), "every failure has its sentence");
    }
    return 0;
}
