/*
 * Compares the wanted state with the tray's presence and makes at most one changing call on the
 * backend.
 */
#include "platform/tray.hpp"

namespace brindlecote {

std::string sync_tray(TrayBackend &tray, bool wanted, const TrayLabels &labels) {
    if (!wanted) {
        if (tray.present())
            tray.remove();
        return {};
    }
    if (tray.present()) {
        tray.replace_menu(labels);
        return {};
    }
    std::string error;
    // A backend that fails without a text still yields a non-empty error, since empty means
    // success.
    if (!tray.create(labels, error))
        return error.empty() ? std::string("the tray could not be created") : error;
    return {};
}

} // namespace brindlecote
