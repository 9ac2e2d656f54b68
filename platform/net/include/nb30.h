// NetBIOS over the host's network interfaces (netapi32.dll): the adapter enumeration, reset and
// adapter status that callers use to learn the machine's hardware address. A LANA number is the
// interface index of an interface that is up, is not the loopback and has a non-zero hardware
// address (indexes above 254 are not listed). The family answers for "netapi32.dll" once the
// library is loaded by that name; GetModuleHandleW does not find it before.
#pragma once

#include "wintypes.h"

#define NCBNAMSZ 16
#define MAX_LANA 254

#define NCBRESET 0x32
#define NCBASTAT 0x33
#define NCBENUM 0x37

#define NRC_GOODRET 0x00
#define NRC_BUFLEN 0x01
#define NRC_ILLCMD 0x03
#define NRC_BRIDGE 0x23
#define NRC_SYSTEM 0x40

// One command block. In memory only: the buffer, completion routine and event are native
// pointers, so the block keeps the documented field order at their alignment.
typedef struct _NCB {
  UCHAR ncb_command;
  UCHAR ncb_retcode;
  UCHAR ncb_lsn;
  UCHAR ncb_num;
  UCHAR* ncb_buffer;
  WORD ncb_length;
  UCHAR ncb_callname[NCBNAMSZ];
  UCHAR ncb_name[NCBNAMSZ];
  UCHAR ncb_rto;
  UCHAR ncb_sto;
  void (*ncb_post)(struct _NCB*);
  UCHAR ncb_lana_num;
  UCHAR ncb_cmd_cplt;
  UCHAR ncb_reserve[18];
  HANDLE ncb_event;
} NCB, *PNCB;

typedef struct _LANA_ENUM {
  UCHAR length;
  UCHAR lana[MAX_LANA + 1];
} LANA_ENUM, *PLANA_ENUM;

// The adapter status NCBASTAT answers (60 bytes, then the name table, none here).
#pragma pack(push, 1)
typedef struct _ADAPTER_STATUS {
  UCHAR adapter_address[6];
  UCHAR rev_major;
  UCHAR reserved0;
  UCHAR adapter_type;
  UCHAR rev_minor;
  WORD duration;
  WORD frmr_recv;
  WORD frmr_xmit;
  WORD iframe_recv_err;
  WORD xmit_aborts;
  DWORD xmit_success;
  DWORD recv_success;
  WORD iframe_xmit_err;
  WORD recv_buff_unavail;
  WORD t1_timeouts;
  WORD ti_timeouts;
  DWORD reserved1;
  WORD free_ncbs;
  WORD max_cfg_ncbs;
  WORD max_ncbs;
  WORD xmit_buf_unavail;
  WORD max_dgram_size;
  WORD pending_sess;
  WORD max_cfg_sess;
  WORD max_sess;
  WORD max_sess_pkt_size;
  WORD name_count;
} ADAPTER_STATUS, *PADAPTER_STATUS;
#pragma pack(pop)
static_assert(sizeof(ADAPTER_STATUS) == 60, "ADAPTER_STATUS is 60 bytes");

#ifdef __cplusplus
extern "C" {
#endif

// Runs one command synchronously; answers its return code, also left in ncb_retcode.
UCHAR Netbios(PNCB ncb);

#ifdef __cplusplus
}
#endif
