#pragma once

// The namespaces of a Cross Industry Invoice (D16B) with the prefixes every
// program here writes and queries them under.

namespace cii
{

struct Namespace {
    const char *prefix;
    const char *uri;
};

inline constexpr Namespace Rsm{"rsm",
                               "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"};
inline constexpr Namespace Ram{
    "ram", "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"};
inline constexpr Namespace Udt{"udt",
                               "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100"};
inline constexpr Namespace Qdt{"qdt", "urn:un:unece:uncefact:data:standard:QualifiedDataType:100"};

// All four in the order rsm, ram, udt, qdt, which the validator's schema
// tables index.
inline constexpr Namespace Namespaces[] = {Rsm, Ram, Udt, Qdt};

} // namespace cii
