#include "DockDragPayload.h"
#include "FuzzSupport.h"

// A drop's text, from any application. Bytes up to the first zero are the
// first string, the rest a second one that must never count.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = input.indexOf('\0');
    const QString first = QString::fromUtf8(cut < 0 ? input : input.left(cut));
    const QString second = cut < 0 ? QString() : QString::fromUtf8(input.mid(cut + 1));
    const auto payload = DockDragPayload::parse({first});
    const auto withSecond = DockDragPayload::parse({first, second});
    fuzzRequire(payload == withSecond, "only the first string counts");
    if (!payload)
        return 0;
    fuzzRequire(first.size() <= DockDragPayload::maximumLength, "an overlong string is refused");
    // A parsed payload written again reads back the same.
    QString written;
    if (const auto* w = std::get_if<DockDragPayload::NewWidget>(&*payload))
        written = DockDragPayload::widget(w->kind);
    else if (const auto* p = std::get_if<DockDragPayload::PlacedWidget>(&*payload))
        written = DockDragPayload::instance(p->id);
    else
        written = DockDragPayload::page(std::get<DockDragPayload::Page>(*payload).id);
    fuzzRequire(DockDragPayload::parse({written}) == payload, "a written payload reads back unchanged");
    return 0;
}
