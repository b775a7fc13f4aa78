#pragma once

#include <string_view>

namespace services::api {

// Every error the services answer with, as {"code": <int>, "message": <text>}. The numbers
// travel and are shown to players as "(code) message": once chosen they never change, and a
// new error takes a new number.
enum class ErrorCode : int {
  // The request itself.
  InvalidJson = 1000,      // the body is not a JSON object
  InvalidField = 1001,     // a field of the wrong type, a missing one, or a value out of range
  BodyTooLarge = 1002,     // over 64 KiB
  NotFound = 1003,         // no such route
  MethodNotAllowed = 1004,

  // Who is asking.
  TokenMissing = 1100,
  TokenInvalid = 1101,  // unknown, or malformed
  TokenExpired = 1102,
  RateLimited = 1103,  // over the quota of that kind of call; Retry-After says when to try again

  // Lobbies.
  LobbyNotFound = 1200,
  LobbyCodeNotFound = 1201,
  NoOpenLobby = 1202,  // a quick join found nothing to join
  LobbyFull = 1203,
  LobbyLocked = 1204,
  PasswordMissing = 1205,
  PasswordIncorrect = 1206,
  PasswordInvalid = 1207,  // shorter than 8 or longer than 64 characters
  NotAMember = 1208,
  NotTheHost = 1209,
  NotThatPlayer = 1210,  // writing another member's data
  AlreadyInALobby = 1211,
  PlayerNotFound = 1212,
  EventsTooOld = 1213,  // a resume from a version the lobby no longer keeps

  // Relay allocations.
  AllocationNotFound = 1300,
  JoinCodeNotFound = 1301,
  AllocationFull = 1302,
  RelayUnavailable = 1303,  // no relay port is free
  NotTheOwner = 1304,       // an allocation's join code is given only to the player who made it

  // The server.
  Internal = 1500,

  // Told by the client itself, never sent by a server.
  ServiceUnreachable = 1900,  // no answer: refused, unresolved, or the connection dropped
  Timeout = 1901,
  BadResponse = 1902,  // an answer that is not what the API says
};

// The HTTP status that goes with a code.
int HttpStatusFor(ErrorCode code);
// A short English description, for messages that have nothing more particular to say.
std::string_view DescribeError(ErrorCode code);

}  // namespace services::api
