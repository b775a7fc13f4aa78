/*
 * Turns a JSON body into compact text on one line.
 */
#include "services/api/Wire.h"

namespace services::api {

std::string Dump(const Json& body) { return body.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace services::api
