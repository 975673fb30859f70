// Replies of the update and advertisement servers.
#include "common/WebQueries.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body = fuzzing::bytes(data, size);
    WebQueries::parseUpdateReply(body);
    // decideUpdate sees the same body under two sets of flags, and the body is also tried as UTF-8
    // text for the title check.
    WebQueries::decideUpdate(true, body, true, true);
    WebQueries::decideUpdate(true, body, false, false);
    WebQueries::parseAdvertisementReply(body);
    WebQueries::advertisementTitleAccepted(QString::fromUtf8(body));
    return 0;
}
