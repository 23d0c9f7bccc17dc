#include "ClaudeCodeUsage.h"
#include "FuzzSupport.h"

#include <QDateTime>

// Claude Code's stored sign-in, judged at a fixed instant.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QDateTime now(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    const QByteArray credential = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const ClaudeCodeUsageProbe::TokenResult result = ClaudeCodeUsageProbe::accessToken(credential, now);
    fuzzRequire(result.failure.has_value() == result.token.isEmpty(), "a token, or a failure without one");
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
