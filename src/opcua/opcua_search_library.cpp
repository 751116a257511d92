/*
 * Gives the configurator the linked OPC UA search library as a function table built once on first
 * use, and points the library's certificate store at the workspace.
 */
#include "opcua/opcua_search_library.h"

#include <QDir>

namespace swx {

const Search_Library& Real_Search_Library()
{
    static const Search_Library library{opcua_client_begin,  opcua_return_variable,   opcua_last_error,
                                        opcua_scan_progress, opcua_cancel,            opcua_set_trust_hook,
                                        opcua_set_allow_plain_password};
    return library;
}

void Use_Workspace_Pki(const QString& workspaceDir)
{
    // Native separators in the local 8-bit encoding, the form of the library's C path argument.
    opcua_set_pki_folder(QDir::toNativeSeparators(workspaceDir + QStringLiteral("/PKI")).toLocal8Bit().constData());
}

} // namespace swx
