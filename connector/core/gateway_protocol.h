// The connector's conversation with the gateway, over HTTPS:
//
//   POST <gateway>/wysylka       body: the package (application/zip)
//        201 <OdpowiedzBramki><Kod>201</Kod><Opis>..</Opis><NumerReferencyjny>..</NumerReferencyjny>
//        4xx, 5xx <OdpowiedzBramki><Kod>..</Kod><Opis>the reason</Opis></OdpowiedzBramki>
//   GET  <gateway>/upo/<number>
//        200 the receipt: <Potwierdzenie><NumerReferencyjny/><KodFormularza/><DataWplyniecia/>
//                         <SkrotDokumentu/></Potwierdzenie>
//        202 not ready yet; 4xx (refused, unknown number), 5xx: an OdpowiedzBramki
//        200 a statement filed before: <NumerReferencyjny/> it got, <SkrotPaczki/> the SHA-256 of the manifest of
//            the package it was filed with (nothing of this one is filed), <DataWplyniecia/> when it was filed
//   GET  <gateway>/stan/<digest>
//        200 an OdpowiedzBramki with the NumerReferencyjny, SkrotPaczki and DataWplyniecia of the filing of the
//            statement of that digest, as a statement filed before is answered
//        404 no package of that digest was taken
//
// A package is known by its digest: the SHA-256 (lower-case hexadecimal) of the signed statement it
// carries. The gateway files one statement once: a package whose digest it holds already is answered
// with the reference number it gave before (200), so that a sender that died mid-send and sends again
// makes no second filing.
//
// The HTTP status is the gateway's answer code.
#pragma once

#include <memory>
#include <string>

#include "platform/com/com.h"
#include "platform/msxml/libxml_tree.h"

namespace esf::connector {

constexpr char kSendPath[] = "/wysylka";
constexpr char kReceiptPath[] = "/upo/";
constexpr char kStatusPath[] = "/stan/";
// Answers and receipts are small; anything larger is refused unread.
constexpr long kMaxAnswerKB = 1024;

struct GatewayAnswer {
  int code = 0;
  std::string description;
  std::string reference;
  std::string package;  // the manifest digest of the package a statement was filed with
  std::string filed;    // when it was filed (UTC, YYYY-MM-DDTHH:MM:SSZ), as its receipt says
};

struct ReceiptIds {
  std::string reference;
  std::string formCode;
};

std::string AnswerXml(const GatewayAnswer& answer);
// The time of a filing (GatewayAnswer::filed) as a local date; 0 when it names none.
DATE FiledLocalTime(const std::string& filed);
// An OdpowiedzBramki from outside; false when it is none.
[[nodiscard]] bool ReadAnswer(const std::string& xml, GatewayAnswer* answer);

std::string ReceiptXml(const std::string& reference, const std::string& formCode, const std::string& received,
                       const std::string& digest);
// The reference number and form code of a receipt from outside: the first NumerReferencyjny and
// KodFormularza below the first Potwierdzenie, by local name; false with a reason when it has none.
[[nodiscard]] bool ReadReceipt(const std::string& xml, ReceiptIds* ids, std::string* error);

// A document from outside read with the XML layer's safe settings (no DTD, no network), capped at
// maxKB; null when it is not well-formed or has no root.
std::shared_ptr<esf_msxml::Tree> ParseSmallXml(const std::string& xml, long maxKB);

// A package digest: 64 lower-case hexadecimal digits.
bool IsPackageDigest(const std::string& text);

// A reference number may travel in a URL path: letters, digits and '-' only, 1 to 64 of them.
bool IsReferenceNumber(const std::string& text);

}  // namespace esf::connector
