/*
 * Gives each error code an HTTP status and a default English text. Both functions are plain
 * switches without shared state. Neither has a default label, so a compiler that checks enum
 * switches can point out a new code that lacks a case. A number that matches no enumerator falls
 * past the switch to a general answer.
 */
#include "services/api/ErrorCodes.h"

namespace services::api {

// Several codes share a status, so the status alone cannot tell a caller what went wrong:
// LobbyFull and LobbyLocked both become 409, and only the code in the body separates them.
int HttpStatusFor(ErrorCode code) {
  switch (code) {
    case ErrorCode::InvalidJson:
    case ErrorCode::InvalidField:
    // A password of the wrong length is a malformed field, hence 400; a missing or wrong one is a
    // refusal and gets 403 below.
    case ErrorCode::PasswordInvalid:
      return 400;
    case ErrorCode::TokenMissing:
    case ErrorCode::TokenInvalid:
    case ErrorCode::TokenExpired:
      return 401;
    case ErrorCode::PasswordMissing:
    case ErrorCode::PasswordIncorrect:
    case ErrorCode::NotAMember:
    case ErrorCode::NotTheHost:
    case ErrorCode::NotThatPlayer:
    case ErrorCode::NotTheOwner:
      return 403;
    case ErrorCode::NotFound:
    case ErrorCode::LobbyNotFound:
    case ErrorCode::LobbyCodeNotFound:
    case ErrorCode::NoOpenLobby:
    case ErrorCode::PlayerNotFound:
    case ErrorCode::AllocationNotFound:
    case ErrorCode::JoinCodeNotFound:
      return 404;
    case ErrorCode::MethodNotAllowed:
      return 405;
    case ErrorCode::LobbyFull:
    case ErrorCode::LobbyLocked:
    case ErrorCode::AlreadyInALobby:
    case ErrorCode::AllocationFull:
      return 409;
    case ErrorCode::EventsTooOld:
      return 410;
    case ErrorCode::BodyTooLarge:
      return 413;
    case ErrorCode::RateLimited:
      return 429;
    case ErrorCode::RelayUnavailable:
      return 503;
    case ErrorCode::Internal:
    // This code and the two after it are made by the client, so their status only keeps the switch
    // complete.
    case ErrorCode::ServiceUnreachable:
    case ErrorCode::Timeout:
    case ErrorCode::BadResponse:
      return 500;
  }
  // Reached when an int outside the enum was cast to ErrorCode.
  return 500;
}

// The views point at string literals, so they stay valid for the whole run. The sizes quoted in
// the texts are written by hand and must change together with the limits they name.
std::string_view DescribeError(ErrorCode code) {
  switch (code) {
    case ErrorCode::InvalidJson: return "the request body is not a JSON object";
    case ErrorCode::InvalidField: return "a field is missing, of the wrong type or out of range";
    case ErrorCode::BodyTooLarge: return "the request body is larger than 64 KiB";
    case ErrorCode::NotFound: return "no such route";
    case ErrorCode::MethodNotAllowed: return "that route does not take this method";
    case ErrorCode::TokenMissing: return "sign in first: the request carries no session token";
    case ErrorCode::TokenInvalid: return "the session token is not known";
    case ErrorCode::TokenExpired: return "the session token has expired; sign in again";
    case ErrorCode::RateLimited: return "too many requests of this kind; try again later";
    case ErrorCode::LobbyNotFound: return "no such lobby";
    case ErrorCode::LobbyCodeNotFound: return "no lobby has that code";
    case ErrorCode::NoOpenLobby: return "no open lobby to join";
    case ErrorCode::LobbyFull: return "the lobby is full";
    case ErrorCode::LobbyLocked: return "the lobby is locked";
    case ErrorCode::PasswordMissing: return "the lobby needs a password";
    case ErrorCode::PasswordIncorrect: return "the password is wrong";
    case ErrorCode::PasswordInvalid: return "a password has 8 to 64 characters";
    case ErrorCode::NotAMember: return "only members of the lobby may do that";
    case ErrorCode::NotTheHost: return "only the host of the lobby may do that";
    case ErrorCode::NotThatPlayer: return "a player may change only their own data";
    case ErrorCode::AlreadyInALobby: return "the player is already in a lobby";
    case ErrorCode::PlayerNotFound: return "no such player in the lobby";
    case ErrorCode::EventsTooOld: return "the lobby no longer keeps events that old";
    case ErrorCode::AllocationNotFound: return "no such relay allocation";
    case ErrorCode::JoinCodeNotFound: return "no relay allocation has that join code";
    case ErrorCode::AllocationFull: return "the relay allocation has no room for another connection";
    case ErrorCode::RelayUnavailable: return "the relay has no free port";
    case ErrorCode::NotTheOwner: return "only the player who made the allocation may do that";
    case ErrorCode::Internal: return "the server failed";
    case ErrorCode::ServiceUnreachable: return "the online services cannot be reached";
    case ErrorCode::Timeout: return "the online services did not answer in time";
    case ErrorCode::BadResponse: return "the online services answered something unexpected";
  }
  return "unknown error";
}

}  // namespace services::api
