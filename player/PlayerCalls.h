#pragma once
// Every call the host makes on the player component, as one table: the
// operation, its dispatch identifier and the type of its single argument.
// The host never calls the component any other way.

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

class QString;

namespace player {

enum class Operation {
    Movie,
    Play,
    StopPlay,
    Rewind,
    Forward,
    Back,
    Zoom,
    ScaleMode,
    Quality,
    Width,
    Height,
};

enum class ArgumentKind {
    None,         // a method without an argument
    StringByRef,  // a path, passed by reference
    Int32,        // modes and factors
    Float,        // site sizes in twips, single precision
};

enum class CallKind { Method, PropertyPut };

using DispatchId = std::uint32_t;

struct OperationInfo {
    Operation operation;
    std::string_view name;
    DispatchId dispatchId;
    CallKind kind;
    ArgumentKind argument;
};

// Width and Height belong to the host's site and size the component's window.
inline constexpr DispatchId kSiteWidth = 0x80010005u;
inline constexpr DispatchId kSiteHeight = 0x80010006u;

inline constexpr std::array<OperationInfo, 11> kOperations{{
    {Operation::Movie, "Movie", 102, CallKind::PropertyPut, ArgumentKind::StringByRef},
    {Operation::Play, "Play", 112, CallKind::Method, ArgumentKind::None},
    {Operation::StopPlay, "StopPlay", 126, CallKind::Method, ArgumentKind::None},
    {Operation::Rewind, "Rewind", 116, CallKind::Method, ArgumentKind::None},
    {Operation::Forward, "Forward", 115, CallKind::Method, ArgumentKind::None},
    {Operation::Back, "Back", 114, CallKind::Method, ArgumentKind::None},
    {Operation::Zoom, "Zoom", 118, CallKind::Method, ArgumentKind::Int32},
    {Operation::ScaleMode, "ScaleMode", 120, CallKind::PropertyPut, ArgumentKind::Int32},
    {Operation::Quality, "Quality", 105, CallKind::PropertyPut, ArgumentKind::Int32},
    {Operation::Width, "Width", kSiteWidth, CallKind::PropertyPut, ArgumentKind::Float},
    {Operation::Height, "Height", kSiteHeight, CallKind::PropertyPut, ArgumentKind::Float},
}};

// The table entry of an operation.
constexpr const OperationInfo& operationInfo(Operation op) {
    for (const auto& info : kOperations)
        if (info.operation == op) return info;
    return kOperations[0];  // unreachable: every operation has an entry
}

// The table entry of a dispatch identifier, or null for an unknown one.
constexpr const OperationInfo* findOperation(DispatchId id) {
    for (const auto& info : kOperations)
        if (info.dispatchId == id) return &info;
    return nullptr;
}

// One argument as a variant. A by-reference string points at the caller's text,
// which must outlive the call.
using Argument = std::variant<std::monostate, QString*, std::int32_t, float>;

ArgumentKind argumentKind(const Argument& argument);

}  // namespace player
