#pragma once
// The check for a newer configurator version: the maker's version service answers a text such as
// "VER. 1.002", which is compared with the configurator's own version. This file holds the pure
// rules (addresses, answer evaluation); the HTTP query itself is shell/version_query.h.
#include <QString>

namespace swx {

// The configurator's own version, in the service's format.
inline constexpr const char* Own_Version = "1.000";
// Path and query of the version service, of the download page and of the home page.
inline constexpr const char* Version_Service_Path = "/home/download/GetversionSW.asp";
inline constexpr const char* Version_Query_Key = "nomesw";
inline constexpr const char* Download_Page_Path = "/Home/download/download.asp";
inline constexpr const char* Download_Page_Fragment = "HDX9K41";
inline constexpr const char* Home_Page_Path = "/HOME/default.asp";
inline constexpr const char* Home_Page_Query = "frompg=SWX9K41";

// The maker's web server as built in (the SWX_MAKER_HOST build setting).
QString Maker_Host();
// "http://host[:port]" (the port only when it is not 80 and not 0).
QString Maker_Origin(const QString& host, int port);
// The address the version query asks, for the software code `swCode`.
QString Version_Query_Url(const QString& host, int port, const QString& swCode);
// The download page, announced when a newer version exists.
QString Download_Page_Url(const QString& host, int port);
// The maker's home page (built-in host).
QString Home_Page_Url();
// The web address shown to the user (built-in host).
QString Maker_Web_Address();
// A link label's text: one HTML anchor to `url` whose content is `text`.
QString Link_Html(const QString& url, const QString& text);

// The number of a version text: the part after the first blank (or the whole text), trimmed;
// its first, third, fourth and fifth characters read as a decimal integer ("VER. 1.002" gives
// 1002). -1 when the part is shorter than five characters or does not convert.
int Conv_Version(const QString& text);
// Whether the service's answer names a version newer than Own_Version. An empty answer,
// "VER. 0.000" (no version known) and an answer that does not convert are not newer.
bool Answer_Is_Newer(const QString& answer);

} // namespace swx
