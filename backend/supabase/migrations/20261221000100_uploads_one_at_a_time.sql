-- Register and report uploads of one branch go up one at a time, every part
-- counts once, and every argument is bounded before any work.
--
-- Two uploads of one branch's register sent 150 ms apart both answered 200
-- and left the branch with both sets of ranges live: nothing serialised
-- them, so each replaced the ranges it saw before the other committed. Every
-- upload call (a part, the last call, a report) now takes the branch's
-- upload lock first, waiting at most 4 s for an upload under way (then 409
-- with a text that says so). The live ranges of a register always come from
-- one upload, the one that began last: an upload begins with its first call,
-- and a last call that finds a register of its file replaced by an upload
-- that began after it changes nothing and is answered 409 with a text that
-- another upload of the branch came after it.
--
-- A part sent twice under one upload id was counted twice in the summary and
-- the history. A part is now known by its content: a repeat reserves nothing
-- again and is answered with what the first one counted.
--
-- A register of 500,000 stray numbers ran into the statement limit (57014,
-- a 500) after 11.5 s, and so did a report 01 of 500,000 accounts, which
-- also held the reservations' clock row all that time. Every list argument
-- is now counted before it is unpacked (ranges at most 10,000 a call,
-- starred and listed accounts at most 100,000 a call), texts are bounded,
-- and a report goes up in parts like a register (upload_reserved_part, then
-- upload_reserved with the same upload id), each part in its own
-- transaction.

-- Which upload each register's live ranges come from, and when it began.
create table private.register_live (
  branch_id  text        not null,
  overruns   integer     not null,
  prefix     text        not null,
  upload_id  text        not null,
  began_at   timestamptz not null,
  primary key (branch_id, overruns, prefix)
);
alter table private.register_live enable row level security;

alter table private.register_parts add column digest text;
create unique index register_parts_once on private.register_parts (upload_id, created_by, branch_id, overruns, digest);

create table private.reserved_parts (
  upload_id  text        not null,
  created_by uuid        not null,
  branch_id  text        not null,
  overruns   integer     not null,
  digest     text        not null,
  listed     integer     not null,
  inside     integer     not null,
  outside    integer     not null,
  reserved   integer     not null,
  sample     text[]      not null,
  created_at timestamptz not null default now()
);
create unique index reserved_parts_once on private.reserved_parts (upload_id, created_by, branch_id, overruns, digest);
alter table private.reserved_parts enable row level security;

-- The branch's upload lock, held to the end of the transaction. An upload
-- under way holds it for one call of a few seconds at most.
create function private.lock_branch_uploads(branch text) returns void
language plpgsql volatile security definer set search_path = '' as $$
declare
  was text := current_setting('lock_timeout');
begin
  perform set_config('lock_timeout', '4s', true);
  begin
    perform pg_advisory_xact_lock(hashtextextended('varnod.uploads:' || branch, 0));
  exception when lock_not_available then
    perform set_config('lock_timeout', was, true);
    raise exception using errcode = 'PT409',
      message = 'يجري الآن رفع آخر لبيانات هذا الفرع — أعد المحاولة بعد انتهائه';
  end;
  perform set_config('lock_timeout', was, true);
end $$;

-- Bounds of the upload arguments, looked at before anything is unpacked.
create function private.check_upload_args(upload text, branch text, file text, list jsonb, most integer,
                                          too_many text) returns void
language plpgsql stable security definer set search_path = '' as $$
begin
  if upload is not null
     and (length(upload) <> 36 or upload !~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$') then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  if branch is null or length(branch) > 64 or not exists (select 1 from public.branches where id = branch) then
    raise exception using errcode = '22023', message = 'الفرع غير موجود';
  end if;
  if length(file) > 255 then
    raise exception using errcode = '22023', message = 'اسم الملف أطول من 255 حرفاً — غيّر اسمه ثم ارفعه';
  end if;
  if jsonb_typeof(list) = 'array' and jsonb_array_length(list) > most then
    raise exception using errcode = '22023', message = too_many;
  end if;
end $$;

-- One part's content, whatever the order or repeats of its accounts.
create function private.list_digest(list text[]) returns text
language sql immutable set search_path = '' as $$
  select md5(coalesce(array_to_string(array(select distinct a from unnest(list) a order by 1), ','), ''))
$$;

-- Whether a live range of the branch's register holds serials from..to. The
-- live ranges of a register never overlap (a file's ranges are checked for
-- it, and a stray goes in only where no live range holds it), so the range
-- that starts last at or before `from_serial` is the only one that can: one
-- probe of the index, however many ranges the register has.
-- Every read of a register's ranges asks for live ones; the index of every
-- range by branch and register gives way to this one, which also orders them.
create index account_ranges_live_from on public.account_ranges (branch_id, prefix, from_serial) where not deleted;
drop index public.account_ranges_branch_prefix;

-- Inlined into its callers' statements (hence no definer rights and no
-- settings of its own; every name is written out in full).
create function private.range_holds(branch text, ov integer, register text, from_serial bigint, to_serial bigint)
returns boolean
language sql stable as $$
  select coalesce((select r.to_serial >= range_holds.to_serial
                   from public.account_ranges r
                   where r.branch_id = branch and r.prefix = register and not r.deleted and r.overruns = ov
                     and r.from_serial <= range_holds.from_serial
                   order by r.from_serial desc
                   limit 1), false)
$$;

revoke execute on function private.lock_branch_uploads(text) from public;
revoke execute on function private.check_upload_args(text, text, text, jsonb, integer, text) from public;
revoke execute on function private.list_digest(text[]) from public;
revoke execute on function private.range_holds(text, integer, text, bigint, bigint) from public;

-- ---------------------------------------------------------------------------
-- Registers

create or replace function public.upload_register_part(p_upload text, p_branch text, p_overruns integer, p_starred jsonb)
returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  ov integer := case when p_overruns = 1 then 1 else 0 end;
  starred text[];
  key text;
  held private.register_parts;
  reserved integer;
begin
  perform private.require_role(array['sysadmin']);
  if p_upload is null then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  perform private.check_upload_args(p_upload, p_branch, '', p_starred, 100000,
    'الحسابات المعلَّمة في الطلب الواحد أكثر من 100,000 — حدِّث البرنامج ليرفعها على دفعات');
  perform private.lock_branch_uploads(p_branch);
  starred := private.json_texts(p_starred);
  key := private.list_digest(starred);
  select * into held from private.register_parts p
   where p.upload_id = p_upload and p.created_by = auth.uid() and p.branch_id = p_branch and p.overruns = ov
     and p.digest = key;
  if found then
    return jsonb_build_object('starred', held.starred, 'reserved_new', held.reserved);
  end if;
  reserved := private.reserve_uploaded(p_branch, ov, starred);
  insert into private.register_parts (upload_id, created_by, branch_id, overruns, starred, reserved, digest)
  values (p_upload, auth.uid(), p_branch, ov, cardinality(starred), reserved, key);
  return jsonb_build_object('starred', cardinality(starred), 'reserved_new', reserved);
end $$;

create or replace function public.upload_register(p_branch text, p_overruns integer, p_file text, p_ranges jsonb,
                                                  p_starred jsonb, p_upload text default null) returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  upload uuid := gen_random_uuid();
  stamp text := private.utc_text(now());
  ov integer := case when p_overruns = 1 then 1 else 0 end;
  began timestamptz;
  own text[];
  starred text[];
  numbers bigint;
  ranges integer;
  strays bigint;
  reserved integer;
  parts_starred bigint := 0;
  parts_reserved bigint := 0;
  summary jsonb;
begin
  perform private.require_role(array['sysadmin']);
  if p_ranges is null or jsonb_typeof(p_ranges) <> 'array' then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  if jsonb_array_length(p_ranges) > 10000 then
    raise exception using errcode = '22023',
      message = 'مديات الأرقام المتتابعة في الملف أكثر من 10,000 — قسّم الملف حسب السجل وارفع كل قسم وحده';
  end if;
  perform private.check_upload_args(p_upload, p_branch, p_file, p_starred, 100000,
    'الحسابات المعلَّمة في الطلب الواحد أكثر من 100,000 — حدِّث البرنامج ليرفعها على دفعات');
  perform private.lock_branch_uploads(p_branch);
  starred := private.json_texts(p_starred);
  create temporary table if not exists pg_temp.upload_ranges (prefix text, from_serial bigint, to_serial bigint, stray integer) on commit drop;
  truncate pg_temp.upload_ranges;
  begin
    insert into pg_temp.upload_ranges
    select r->>'prefix', (r->>'from')::bigint, (r->>'to')::bigint,
           case when (r->'stray') = 'true'::jsonb or (r->'stray') = '1'::jsonb then 1 else 0 end
    from jsonb_array_elements(p_ranges) r;
  exception when others then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end;
  if exists (select 1 from pg_temp.upload_ranges
             where prefix is null or prefix !~ '^[0-9]{6}$' or from_serial is null or to_serial is null
                or from_serial < 0 or to_serial > 99999 or from_serial > to_serial) then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  -- A register's ranges do not overlap, and a register of the file is
  -- either all runs or all strays.
  if exists (select 1 from (select prefix, stray, from_serial,
                                   lag(to_serial) over (partition by prefix order by from_serial, to_serial) as before,
                                   min(stray) over (partition by prefix) <> max(stray) over (partition by prefix) as mixed
                            from pg_temp.upload_ranges) x
             where x.mixed or (x.stray = 0 and x.before >= x.from_serial)) then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;

  -- The file's own registers, once: as a subquery over the temporary table,
  -- which has no statistics, the replacement below compared every live range
  -- of the branch with every range of the file.
  own := array(select distinct prefix from pg_temp.upload_ranges where stray = 0);
  select coalesce(sum(to_serial - from_serial + 1), 0), count(*) filter (where stray = 0),
         coalesce(sum(to_serial - from_serial + 1) filter (where stray = 1), 0)
    into numbers, ranges, strays
  from pg_temp.upload_ranges;

  -- The upload began with its first part, or with this call.
  if p_upload is not null then
    select min(p.created_at) into began from private.register_parts p
     where p.upload_id = p_upload and p.created_by = auth.uid() and p.branch_id = p_branch and p.overruns = ov;
  end if;
  began := coalesce(began, now());
  if exists (select 1 from private.register_live l
             where l.branch_id = p_branch and l.overruns = ov and l.began_at > began and l.prefix = any (own)) then
    raise exception using errcode = 'PT409',
      message = 'بدأ بعد هذا الملف رفع ملف آخر للسجل نفسه في هذا الفرع فبقيت مدياته — لم تتغيّر مديات الفرع بهذا الملف';
  end if;

  -- The file replaces the branch's earlier ranges of its own registers. A
  -- stray number of another register only adds to that register where no
  -- live range holds it yet: it must not wipe a register uploaded on its own.
  update public.account_ranges a set deleted = true, updated_at = stamp
   where a.branch_id = p_branch and a.overruns = ov and not a.deleted and a.prefix = any (own);
  -- The strays already held are set apart first: looked up while the
  -- insert runs, every stray of a prefix would walk the index entries its
  -- own statement had just added for that prefix, the square of their number.
  delete from pg_temp.upload_ranges u
   where u.stray = 1 and private.range_holds(p_branch, ov, u.prefix, u.from_serial, u.to_serial);
  insert into public.account_ranges (id, overruns, prefix, from_serial, to_serial, stray, upload_id, created_at, updated_at, branch_id)
  select gen_random_uuid()::text, ov, u.prefix, u.from_serial, u.to_serial, u.stray, upload::text, stamp, stamp, p_branch
  from pg_temp.upload_ranges u;
  insert into private.register_live (branch_id, overruns, prefix, upload_id, began_at)
  select p_branch, ov, o, upload::text, began from unnest(own) o
  on conflict (branch_id, overruns, prefix) do update set upload_id = excluded.upload_id, began_at = excluded.began_at;

  reserved := private.reserve_uploaded(p_branch, ov, starred);

  if p_upload is not null then
    with done as (
      delete from private.register_parts p
       where p.upload_id = p_upload and p.created_by = auth.uid() and p.branch_id = p_branch and p.overruns = ov
      returning p.starred, p.reserved)
    select coalesce(sum(d.starred), 0), coalesce(sum(d.reserved), 0) into parts_starred, parts_reserved from done d;
  end if;
  -- Parts of uploads that never sent their last call are kept a day.
  delete from private.register_parts p where p.created_at < now() - interval '1 day';

  summary := jsonb_build_object('numbers', numbers, 'ranges', ranges, 'starred', cardinality(starred) + parts_starred,
                                'reserved_new', reserved + parts_reserved, 'strays', strays);
  insert into public.account_uploads (id, branch_id, kind, overruns, file_name, summary, created_by)
  values (upload, p_branch, 'register', ov, coalesce(p_file, ''), summary, auth.uid());
  return summary;
end $$;

-- ---------------------------------------------------------------------------
-- Report 01

-- One list of a report: the accounts inside the branch's registers are
-- reserved; counts and the first twenty outside, in account order.
create function private.reserve_listed(branch text, ov integer, list text[],
                                       out listed integer, out inside integer, out outside integer,
                                       out reserved integer, out sample text[])
language plpgsql volatile security definer set search_path = '' as $$
declare
  accounts text[];
  within text[];
begin
  accounts := array(select distinct a from unnest(list) a where a ~ '^[0-9]{12}$');
  -- an account lies inside a register when a live range of the branch holds
  -- its serial (digits 7 to 11, after the six-digit prefix)
  within := array(
    select a from unnest(accounts) a
    where private.range_holds(branch, ov, left(a, 6), substr(a, 7, 5)::bigint, substr(a, 7, 5)::bigint));
  sample := array(select a from unnest(accounts) a except select a from unnest(within) a order by 1 limit 20);
  listed := cardinality(accounts);
  inside := cardinality(within);
  outside := listed - inside;
  reserved := private.reserve_uploaded(branch, ov, within);
end $$;

revoke execute on function private.reserve_listed(text, integer, text[]) from public;

create function public.upload_reserved_part(p_upload text, p_branch text, p_overruns integer, p_accounts jsonb)
returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  ov integer := case when p_overruns = 1 then 1 else 0 end;
  accounts text[];
  key text;
  held private.reserved_parts;
  r record;
begin
  perform private.require_role(array['sysadmin']);
  if p_upload is null then
    raise exception using errcode = '22023', message = 'ملف السجلات غير صحيح';
  end if;
  perform private.check_upload_args(p_upload, p_branch, '', p_accounts, 100000,
    'حسابات التقرير في الطلب الواحد أكثر من 100,000 — حدِّث البرنامج ليرفعها على دفعات');
  perform private.lock_branch_uploads(p_branch);
  accounts := private.json_texts(p_accounts);
  key := private.list_digest(accounts);
  select * into held from private.reserved_parts p
   where p.upload_id = p_upload and p.created_by = auth.uid() and p.branch_id = p_branch and p.overruns = ov
     and p.digest = key;
  if found then
    return jsonb_build_object('listed', held.listed, 'reserved_new', held.reserved, 'inside', held.inside,
                              'outside', held.outside);
  end if;
  select * into r from private.reserve_listed(p_branch, ov, accounts);
  insert into private.reserved_parts (upload_id, created_by, branch_id, overruns, digest, listed, inside, outside,
                                      reserved, sample)
  values (p_upload, auth.uid(), p_branch, ov, key, r.listed, r.inside, r.outside, r.reserved, r.sample);
  return jsonb_build_object('listed', r.listed, 'reserved_new', r.reserved, 'inside', r.inside, 'outside', r.outside);
end $$;

revoke execute on function public.upload_reserved_part(text, text, integer, jsonb) from public, anon;
grant execute on function public.upload_reserved_part(text, text, integer, jsonb) to authenticated;

drop function public.upload_reserved(text, integer, text, jsonb);

create function public.upload_reserved(p_branch text, p_overruns integer, p_file text, p_accounts jsonb,
                                       p_upload text default null) returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  ov integer := case when p_overruns = 1 then 1 else 0 end;
  r record;
  parts record;
  summary jsonb;
begin
  perform private.require_role(array['sysadmin']);
  perform private.check_upload_args(p_upload, p_branch, p_file, p_accounts, 100000,
    'حسابات التقرير في الطلب الواحد أكثر من 100,000 — حدِّث البرنامج ليرفعها على دفعات');
  perform private.lock_branch_uploads(p_branch);
  select * into r from private.reserve_listed(p_branch, ov, private.json_texts(p_accounts));
  with done as (
    delete from private.reserved_parts p
     where p_upload is not null and p.upload_id = p_upload and p.created_by = auth.uid() and p.branch_id = p_branch
       and p.overruns = ov
    returning p.listed, p.inside, p.outside, p.reserved, p.sample)
  select coalesce(sum(d.listed), 0) as listed, coalesce(sum(d.inside), 0) as inside,
         coalesce(sum(d.outside), 0) as outside, coalesce(sum(d.reserved), 0) as reserved,
         coalesce(array(select s from done x, unnest(x.sample) s), '{}') as sample
    into parts from done d;
  -- Parts of reports that never sent their last call are kept a day.
  delete from private.reserved_parts p where p.created_at < now() - interval '1 day';
  summary := jsonb_build_object('listed', r.listed + parts.listed, 'reserved_new', r.reserved + parts.reserved,
                                'inside', r.inside + parts.inside, 'outside', r.outside + parts.outside,
                                'outside_sample', to_jsonb(array(
                                  select s from unnest(r.sample || parts.sample) s order by 1 limit 20)));
  insert into public.account_uploads (branch_id, kind, overruns, file_name, summary, created_by)
  values (p_branch, 'report', ov, coalesce(p_file, ''), summary, auth.uid());
  return summary;
end $$;

revoke execute on function public.upload_reserved(text, integer, text, jsonb, text) from public, anon;
grant execute on function public.upload_reserved(text, integer, text, jsonb, text) to authenticated;
