-- Tables of the hosted backend.
--
-- The twelve synchronised tables mirror the devices' local tables column for
-- column (text ids and time stamps, 0/1 integer flags, bigint amounts) and add
-- branch_id, deleted and server_at. created_at/updated_at stay text so that a
-- pulled row carries exactly the stamp its device uploaded. There are no
-- foreign keys and no open-sheet uniqueness between these tables: the devices
-- resolve those, and a refusal here would block a whole branch's push.

create schema if not exists extensions;
create extension if not exists pgcrypto with schema extensions;

-- Helpers, counters and server configuration live here; the schema is never
-- exposed through the REST interface.
create schema if not exists private;
revoke all on schema private from public;

-- ---------------------------------------------------------------------------
-- Branches and accounts

create table public.branches (
  id               text primary key default gen_random_uuid()::text,
  name             text not null,
  governorate      text not null default '',
  hidden_costs     text not null default '',
  booking_required boolean not null default false,
  monthly_cycle    bigint not null default 0 check (monthly_cycle >= 0),
  created_at       timestamptz not null default now()
);
create index branches_governorate on public.branches (governorate);

create table public.accounts (
  id          uuid primary key,
  username    text not null unique check (username ~ '^[A-Z0-9]{1,8}$'),
  role        text not null check (role in ('branch', 'reader', 'auditor', 'booker', 'admin', 'director', 'sysadmin')),
  disabled    boolean not null default false,
  branch_id   text references public.branches (id),
  governorate text not null default '',
  reader_id   text,
  created_at  timestamptz not null default now(),
  check ((role in ('branch', 'reader', 'auditor', 'booker')) = (branch_id is not null)),
  check ((role = 'reader') = (reader_id is not null))
);
create index accounts_branch on public.accounts (branch_id);
create unique index accounts_one_reader on public.accounts (reader_id) where reader_id is not null;

-- Sign-in codes, encrypted with a key from the server's configuration. Read
-- only through the public.account_codes view, which decrypts for the program
-- administrator alone.
create table private.account_codes (
  account_id uuid primary key references public.accounts (id) on delete cascade,
  code_enc   bytea not null,
  updated_at timestamptz not null default now()
);

create table public.sign_ins (
  id          uuid primary key default gen_random_uuid(),
  account_id  uuid not null references public.accounts (id),
  branch_id   text,
  action      text not null check (action in ('sign_in', 'sign_out')),
  device      text not null default '',
  device_name text,
  app_version text,
  at          timestamptz not null default now()
);
create index sign_ins_account_at on public.sign_ins (account_id, at desc);
create index sign_ins_at on public.sign_ins (at desc);

-- ---------------------------------------------------------------------------
-- Settings, holidays, notices, uploads

create table public.app_settings (
  id                integer primary key check (id = 1),
  pct_good          integer not null default 80 check (pct_good between 0 and 100),
  pct_min           integer not null default 60 check (pct_min between 0 and 100),
  warn_days         integer not null default 3 check (warn_days >= 0),
  late_days         integer not null default 4 check (late_days >= 0),
  slot_rules        jsonb not null default '{}'::jsonb check (jsonb_typeof(slot_rules) = 'object'),
  keep_bill_details boolean not null default false,
  check (pct_min <= pct_good),
  check (warn_days <= late_days)
);
insert into public.app_settings (id) values (1);

create table public.gov_settings (
  governorate text primary key,
  pct_good    integer not null default 80 check (pct_good between 0 and 100),
  pct_min     integer not null default 60 check (pct_min between 0 and 100),
  warn_days   integer not null default 3 check (warn_days >= 0),
  late_days   integer not null default 4 check (late_days >= 0),
  check (pct_min <= pct_good),
  check (warn_days <= late_days)
);

create table public.holidays (
  id          text primary key default gen_random_uuid()::text,
  date_from   text not null check (date_from ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$'),
  days        integer not null check (days between 1 and 60),
  note        text not null default '',
  governorate text,
  deleted     boolean not null default false,
  created_by  uuid,
  created_at  timestamptz not null default now()
);

create table public.notices (
  id          text primary key default gen_random_uuid()::text,
  branch_id   text references public.branches (id),
  title       text not null check (btrim(title) <> ''),
  body        text not null default '',
  kind        text not null default 'general',
  follows     text,
  governorate text,
  overruns    boolean not null default false,
  deleted     boolean not null default false,
  created_by  uuid,
  created_at  timestamptz not null default now()
);
create index notices_created on public.notices (created_at desc);
create index notices_branch on public.notices (branch_id);
-- One summons per warning, however many callers escalate at once.
create unique index notices_one_follow_up on public.notices (follows) where follows is not null and not deleted;

create table public.notice_reads (
  notice_id text not null references public.notices (id),
  branch_id text not null,
  read_at   timestamptz not null default now(),
  primary key (notice_id, branch_id)
);

create table public.account_uploads (
  id         uuid primary key default gen_random_uuid(),
  branch_id  text not null references public.branches (id),
  kind       text not null check (kind in ('register', 'report')),
  overruns   integer not null default 0 check (overruns in (0, 1)),
  file_name  text not null default '',
  summary    jsonb not null default '{}'::jsonb,
  created_by uuid,
  created_at timestamptz not null default now()
);
create index account_uploads_created on public.account_uploads (created_at desc);

-- Server configuration that is not secret (for example the sign-in domain).
-- The key of the kept codes never goes here.
create table private.config (
  key   text primary key,
  value text not null
);

-- Last server_at handed out per synchronised table; its row lock orders the
-- writers of one table.
create table private.sync_clock (
  table_name text primary key,
  last       timestamptz not null default '-infinity'
);

-- ---------------------------------------------------------------------------
-- The synchronised tables

create table public.readers (
  id          text primary key,
  name        text not null,
  seal_no     text not null,
  active      integer not null default 1 check (active in (0, 1)),
  created_at  text not null,
  updated_at  text not null,
  role        text not null default 'reader',
  branch_id   text not null default '',
  deleted     boolean not null default false,
  server_at   timestamptz not null
);

create table public.sheets (
  id          text primary key,
  channel     text not null,
  date        text not null,
  status      text not null default 'open',
  transfer_id text,
  created_at  text not null,
  updated_at  text not null,
  branch_id   text not null default '',
  deleted     boolean not null default false,
  server_at   timestamptz not null
);
create index sheets_transfer on public.sheets (transfer_id);
create index sheets_pending on public.sheets (branch_id, date) where transfer_id is null and not deleted;

create table public.reader_rows (
  id                     text primary key,
  sheet_id               text not null,
  reader_id              text,
  reader_name            text not null,
  seal_no                text not null default '',
  home_amount            bigint not null default 0,
  commercial_amount      bigint not null default 0,
  high_amount            bigint not null default 0,
  agricultural_amount    bigint not null default 0,
  government_amount      bigint not null default 0,
  high_commercial_amount bigint not null default 0,
  receipts               bigint not null default 0,
  held                   integer not null default 0 check (held in (0, 1)),
  created_at             text not null,
  updated_at             text not null,
  branch_id              text not null default '',
  deleted                boolean not null default false,
  server_at              timestamptz not null
);
create index reader_rows_sheet on public.reader_rows (sheet_id);

create table public.payments (
  id           text primary key,
  sheet_id     text not null,
  owner_name   text,
  account_no   text not null,
  account_type text not null,
  amount       bigint not null,
  created_at   text not null,
  updated_at   text not null,
  cashier_id   text,
  cashier_name text not null default '',
  branch_id    text not null default '',
  deleted      boolean not null default false,
  server_at    timestamptz not null
);
create index payments_sheet on public.payments (sheet_id);

create table public.costs (
  id                   text primary key,
  date                 text not null,
  type                 integer not null,
  account_no           text not null default '',
  name                 text not null default '',
  amount               bigint not null default 0,
  notes                text not null default '',
  transfer_id          text,
  created_at           text not null,
  updated_at           text not null,
  sheet_id             text,
  meter_size           text not null default '',
  meter_cost           bigint not null default 0,
  inspection_fee       bigint not null default 0,
  labor_fee            bigint not null default 0,
  rename_fee           bigint not null default 0,
  close_home_fee       bigint not null default 0,
  close_commercial_fee bigint not null default 0,
  ready                integer not null default 0 check (ready in (0, 1)),
  scope                text not null default 'cash',
  meter_swap           integer not null default 0 check (meter_swap in (0, 1)),
  branch_id            text not null default '',
  deleted              boolean not null default false,
  server_at            timestamptz not null
);
create index costs_sheet on public.costs (sheet_id);
create index costs_transfer on public.costs (transfer_id);

create table public.transfers (
  id          text primary key,
  date        text not null,
  notes       text not null default '',
  created_at  text not null,
  updated_at  text not null,
  scope       text not null default 'cash',
  branch_id   text not null default '',
  deleted     boolean not null default false,
  server_at   timestamptz not null
);
create index transfers_branch_date on public.transfers (branch_id, date);

create table public.closures (
  id          text primary key,
  kind        text not null,
  date_from   text not null,
  date_to     text not null,
  created_at  text not null,
  updated_at  text not null,
  scope       text not null default 'cash',
  branch_id   text not null default '',
  deleted     boolean not null default false,
  server_at   timestamptz not null
);

create table public.bills (
  id            text primary key,
  reader_id     text not null,
  account_no    text not null,
  amount        bigint not null,
  printed_total bigint,
  partial       integer not null default 0,
  account_type  text not null default 'home',
  taken_at      text not null,
  half          text not null,
  status        text not null default 'new',
  sheet_id      text,
  scanned       integer not null default 0,
  created_at    text not null,
  updated_at    text not null,
  pay           text not null default 'cash',
  overrun       integer not null default 0,
  day_id        text,
  branch_id     text not null default '',
  deleted       boolean not null default false,
  server_at     timestamptz not null,
  constraint bills_account_no check (account_no ~ '^[0-9]{11,13}$'),
  constraint bills_amount check (amount >= 1),
  constraint bills_printed_total check (printed_total is null or printed_total >= amount),
  constraint bills_flags check (partial in (0, 1) and scanned in (0, 1) and overrun in (0, 1)),
  constraint bills_account_type check (account_type in ('home', 'commercial', 'agricultural', 'government', 'industrial', 'commercialHigh')),
  constraint bills_half check (half ~ '^[0-9]+-(0[1-9]|1[0-2])-[12]$'),
  constraint bills_status check (status in ('new', 'checked', 'posted')),
  constraint bills_pay check (pay in ('cash', 'electronic'))
);
-- One live bill per account and half-month, whoever collected it.
create unique index bills_account_half on public.bills (account_no, half) where not deleted;
create index bills_reader on public.bills (reader_id);
create index bills_day on public.bills (day_id);

create table public.bill_edits (
  id             text primary key,
  bill_id        text not null,
  field          text not null,
  old_value      text not null,
  new_value      text not null,
  edited_by_name text not null default '',
  created_at     text not null,
  updated_at     text not null,
  editor_role    text not null default 'auditor',
  branch_id      text not null default '',
  deleted        boolean not null default false,
  server_at      timestamptz not null
);
create index bill_edits_bill on public.bill_edits (bill_id);

create table public.reader_days (
  id                     text primary key,
  reader_id              text not null,
  date                   text not null,
  pay                    text not null default 'cash',
  overrun                integer not null default 0 check (overrun in (0, 1)),
  status                 text not null default 'sent',
  bills_count            bigint not null default 0,
  home_amount            bigint not null default 0,
  commercial_amount      bigint not null default 0,
  high_amount            bigint not null default 0,
  sent_at                text,
  audited_at             text,
  audited_by_name        text not null default '',
  cashbox_at             text,
  received_at            text,
  received_sheet_id      text,
  created_at             text not null,
  updated_at             text not null,
  agricultural_amount    bigint not null default 0,
  government_amount      bigint not null default 0,
  high_commercial_amount bigint not null default 0,
  branch_id              text not null default '',
  deleted                boolean not null default false,
  server_at              timestamptz not null
);
create index reader_days_reader_date on public.reader_days (reader_id, date);

create table public.account_ranges (
  id          text primary key,
  overruns    integer not null default 0 check (overruns in (0, 1)),
  prefix      text not null,
  from_serial bigint not null,
  to_serial   bigint not null,
  stray       integer not null default 0 check (stray in (0, 1)),
  upload_id   text,
  created_at  text not null,
  updated_at  text not null,
  branch_id   text not null default '',
  deleted     boolean not null default false,
  server_at   timestamptz not null
);
create index account_ranges_branch_prefix on public.account_ranges (branch_id, prefix);

create table public.reserved_accounts (
  id           text primary key,
  account_no   text not null,
  overruns     integer not null default 0 check (overruns in (0, 1)),
  source       text not null default 'cost',
  cost_id      text,
  holder       text not null default '',
  reserved_on  text not null,
  created_at   text not null,
  updated_at   text not null,
  kind         text not null default '',
  parent       text not null default '',
  plot_slots   integer not null default 1,
  holder_phone text not null default '',
  branch_id    text not null default '',
  deleted      boolean not null default false,
  server_at    timestamptz not null
);
-- One live reservation per account number: two devices booking the same
-- number at once get 23505 on the second insert.
create unique index reserved_accounts_live_no on public.reserved_accounts (account_no) where not deleted;
create index reserved_accounts_branch_day on public.reserved_accounts (branch_id, reserved_on);
