/*
 * Sends the relay calls as HTTP POSTs through the transport the service was built on, each
 * returned as a task. Nothing is kept between calls, so the caller carries the allocation id from
 * CreateAllocation to GetJoinCode itself.
 */
#include "services/client/RelayService.h"

#include <algorithm>
#include <cctype>

#include "services/client/HttpTransport.h"
#include "services/client/ServiceException.h"

namespace services::client {

engine::Task<api::RelayAllocationResponse> RelayService::CreateAllocation(int maxConnections) {
  return transport_.Call<api::RelayAllocationResponse>(Method::Post, "/v1/relay/allocations",
                                                       api::ToJson(api::RelayAllocationRequest{maxConnections}));
}

engine::Task<std::string> RelayService::GetJoinCode(std::string allocationId) {
  // The work reads transport_ through `this` when it runs, so the service must outlive it.
  return transport_.Run([this, allocationId = std::move(allocationId)] {
    // The id goes into the path: only the ids the relay hands out may.
    const bool ok = !allocationId.empty() && allocationId.size() <= 64 &&
                    std::all_of(allocationId.begin(), allocationId.end(),
                                [](unsigned char c) { return std::isalnum(c) != 0 || c == '-' || c == '_'; });
    // A slash, dot or percent sign fails the check, which keeps the id one path segment: "ab-12_x"
    // passes, "a/../b" is refused.
    if (!ok) throw ServiceException(api::ErrorCode::InvalidField, "allocation id: not an id the relay gave");
    const std::string path = "/v1/relay/allocations/" + allocationId + "/join-code";
    return HttpTransport::Read<api::JoinCodeResponse>(
               Method::Post, path, transport_.SendBlocking(Method::Post, path, api::Json::object(), Auth::Bearer))
        .joinCode;
  });
}

engine::Task<api::RelayJoinResponse> RelayService::JoinAllocation(std::string joinCode) {
  // A code typed as "ab3k" is sent as "AB3K". The unsigned char matters, as toupper is undefined
  // for negative values.
  std::transform(joinCode.begin(), joinCode.end(), joinCode.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return transport_.Call<api::RelayJoinResponse>(Method::Post, "/v1/relay/join",
                                                 api::ToJson(api::RelayJoinRequest{std::move(joinCode)}));
}

}  // namespace services::client
